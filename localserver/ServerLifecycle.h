#pragma once

#include "localserver/CommandProtocol.h"
#include "platform/tcp/TIdTCPServer.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// How the two windows' loopback servers are started, stopped and served, and the lines their
// events write. The windows own the servers and name the handlers; these are the steps.
namespace localserver {

inline constexpr const char* kBindAddress = "127.0.0.1";

// Where a server's lines go: one call per line.
using DebugOutput = std::function<void(std::u16string_view line)>;

// What a command asks of its window. Called on a connection's thread: an implementation hands
// the action to the UI thread and returns at once, since a stop on the UI thread waits for the
// connection threads.
class WindowActions
{
public:
    virtual ~WindowActions() = default;
    virtual void PostNavigate(std::u16string address) = 0;
    virtual void PostBalloonStep(BalloonStep step) = 0;
};

// Binds the server to 127.0.0.1 at `port` and activates it. Every failed activation moves `port`
// up by one and tries again at once. When another socket holds the port it began with, one
// PortTakenLine says so, and names the port the server came up on. Port 0 is skipped: the system
// would pick a random port no client could find. After one full cycle of failures it gives up,
// writes a listener-error line and returns false; the window then goes on without its server. An
// active server is left as it is. Returns whether the server is active. The windows bind
// kBindAddress only.
bool StartServer(tcp::TIdTCPServer& server, std::uint16_t& port, const DebugOutput& debug,
                 const char* address = kBindAddress);

// Closes every connection while holding the connection list's lock, releases the lock, then
// deactivates the server, which waits for the connection threads. The launcher's server stops
// only when active and swallows every error; the game window's walks its (possibly empty) list
// in any case and passes errors on.
void StopServer(tcp::TIdTCPServer& server, ServerRole role);

// A failed command: the turn ends the connection with this message and sends nothing.
class CommandFailure : public std::runtime_error
{
public:
    explicit CommandFailure(std::u16string message);
    const std::u16string& Message() const { return m_message; }

private:
    std::u16string m_message;
};

// One turn of a connection's handler: takes the bytes buffered when it starts as one message,
// hands the window actions over, then answers or fails with CommandFailure. A message is the
// connection's first when nothing was taken from its input before.
void RunTurn(ServerRole role, tcp::TIdTCPServer& server, tcp::TIdContext& context,
             WindowActions& actions);

// The current local date and time as the lines show it, e.g. "2026/12/20 3:05:09".
std::u16string DateTimeText();

// The events' lines. The launcher writes nothing on connect.
std::optional<std::u16string> ConnectLine(ServerRole role);
std::u16string DisconnectLine(ServerRole role);
std::u16string ExceptionLine(const std::exception& error);
std::u16string ListenExceptionLine(const std::exception& error);
// The port a server began with is held by another socket: of another user (by the kernel's
// socket diagnostics), or of this user or one that cannot be told; movedTo is the port the
// server came up on instead.
std::u16string PortTakenLine(std::uint16_t port, std::optional<std::uint32_t> otherUser,
                             std::optional<std::uint16_t> movedTo);
// A connection closed at accept because another user's process (or none) holds its peer.
std::u16string PeerRefusedLine(std::string_view peer);
// Said once when the owner of connections cannot be looked up, and all are served.
std::u16string PeerCheckUnavailableLine(const std::exception& error);

// Attaches the two peer-check events to the given debug output.
void WirePeerCheckLines(tcp::TIdTCPServer& server, const DebugOutput& debug);

// Attaches a window's server events, as both windows have them: each turn runs the role's
// commands on `actions` (RunTurn); the connect, disconnect, connection-error, listener-error and
// peer-check events write their lines to `debug`.
void WireWindowServer(tcp::TIdTCPServer& server, ServerRole role, WindowActions& actions,
                      const DebugOutput& debug);

} // namespace localserver
