#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// What a loopback server does with one message: all the bytes buffered on a connection when a
// turn starts. Plain logic over those bytes; the connection turn writes the reply, closes the
// connection and hands the window actions to the UI thread as the returned effects say.
namespace localserver {

// Which window's server a message reached; they differ in their command tables.
enum class ServerRole
{
    Launcher,   // "check", "jumpto"
    GameWindow, // "check", "showTip"
};

// The icons of the game window's notification balloon.
enum class BalloonFlags
{
    bfNone,
    bfInfo,
    bfWarning,
    bfError,
};

// The steps of a "showTip" on the game window's tray icon, each a property set or the show.
struct SetBalloonTitle
{
    std::u16string title;
    bool operator==(const SetBalloonTitle&) const = default;
};
struct SetBalloonHint
{
    std::u16string text;
    bool operator==(const SetBalloonHint&) const = default;
};
struct SetBalloonFlags
{
    BalloonFlags flags = BalloonFlags::bfNone;
    bool operator==(const SetBalloonFlags&) const = default;
};
struct ShowBalloonHint
{
    bool operator==(const ShowBalloonHint&) const = default;
};
using BalloonStep = std::variant<SetBalloonTitle, SetBalloonHint, SetBalloonFlags, ShowBalloonHint>;

// Everything one message causes. The turn carries it out in this order: hand `navigate` and the
// `balloon` steps to the UI thread (without waiting); then, on `failure`, end the turn with that
// error and send nothing; otherwise write and flush `reply` when it is not empty, and close the
// connection when `closeAfterReply` says so.
struct Effects
{
    std::string reply;            // legacy-code-page bytes, nothing added after them
    bool closeAfterReply = false; // set with the policy reply only
    // "jumpto" on the launcher: navigate its browser to this address, which may be empty.
    std::optional<std::u16string> navigate;
    // "showTip" on the game window, in order. Each step is there as soon as the field it needs
    // was read, so a message that fails part-way keeps the steps before the failure. An icon
    // number outside the icon table gives no SetBalloonFlags step: the icon stays as it was.
    std::vector<BalloonStep> balloon;
    // The turn fails with this error message (for the connection-error debug line).
    std::optional<std::u16string> failure;

    bool operator==(const Effects&) const = default;
};

inline constexpr std::u16string_view kPolicyRequest = u"<policy-file-request/>";
inline constexpr std::string_view kPolicyReply =
    "<?xml version=\"1.0\" ?> <cross-domain-policy> "
    "<allow-access-from domain=\"*\" to-ports=\"*\"/> </cross-domain-policy>";
inline constexpr std::string_view kCountPrefix = "count:";
// "服务器：" in the legacy code page; widened with it before the echoed text is added.
inline constexpr std::string_view kEchoPrefix = "\xB7\xFE\xCE\xF1\xC6\xF7\xA3\xBA";
// "jumpto" drops as many code units of its address as the launch prefix "client://loadgame|"
// has, without looking at them.
inline constexpr std::size_t kJumpSkippedUnits = 18;

// The message decoded with the legacy code page and trimmed of U+0000..U+0020 at both ends:
// what is compared with the policy request.
std::u16string PolicyView(std::string_view message);

// The message as UTF-16 little-endian code units, an odd last byte ignored, a byte-order mark
// kept, nothing trimmed. None for a message of exactly one byte, which holds no code unit.
std::optional<std::u16string> CommandView(std::string_view message);

// Whether the first message of a connection is, or can only grow into, an HTTP request line: a
// method token (GET, HEAD, POST, PUT, DELETE, OPTIONS, PATCH, CONNECT, TRACE) followed by a
// space, as 8-bit text. A message that is still a start of such a line ("PO", "GET") counts
// too, since its next bytes may come in a later read; no command starts that way, a command
// word's code units having a NUL high byte.
bool IsHttpRequestStart(std::string_view message);

// Handles one message on the given window's server. `opensConnection` tells that it is the
// first message of its connection: one that starts an HTTP request fails there, before anything
// else is looked at, so that a web page's request (or the body that follows it) is never taken
// for a command. `connectionCount` is called for "check" only, once; it returns the number of
// connections in the server's list, read under the list's lock, the asking connection included.
Effects HandleMessage(ServerRole role, std::string_view message,
                      const std::function<int()>& connectionCount, bool opensConnection);

} // namespace localserver
