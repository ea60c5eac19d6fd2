#pragma once

#include <cstdint>
#include <string_view>

// The decisions of the two windows' application message filters (`AEMessage`), as pure
// functions of a message record and the game window's state. The platform layer fills the
// record from its input events and carries the decision out.
namespace message_filter {

inline constexpr std::uint32_t WM_CONTEXTMENU = 0x7B;
inline constexpr std::uint32_t WM_NCRBUTTONDOWN = 0xA4;
inline constexpr std::uint32_t WM_NCRBUTTONDBLCLK = 0xA6;
inline constexpr std::uint32_t WM_KEYDOWN = 0x100;
inline constexpr std::uint32_t WM_KEYUP = 0x101;
inline constexpr std::uint32_t WM_SYSCOMMAND = 0x112;
inline constexpr std::uint32_t WM_RBUTTONDOWN = 0x204;
inline constexpr std::uint32_t WM_RBUTTONDBLCLK = 0x206;

inline constexpr std::uint32_t VK_BACK = 0x08;
inline constexpr std::uint32_t VK_RETURN = 0x0D;
inline constexpr std::uint32_t VK_CONTROL = 0x11;
inline constexpr std::uint32_t VK_ESCAPE = 0x1B;
inline constexpr std::uint32_t VK_LEFT = 0x25;
inline constexpr std::uint32_t VK_RIGHT = 0x27;
inline constexpr std::uint32_t VK_N = 0x4E;
inline constexpr std::uint32_t VK_F5 = 0x74;
inline constexpr std::uint32_t VK_F9 = 0x78;

// The line the game filter writes to the debug output for every system command it sees.
inline constexpr std::u16string_view kSystemCommandDebugLine = u"调试";

// What a filter reads of one queued message.
struct Message
{
    std::uint32_t message = 0;
    std::uint32_t wParam = 0;         // the virtual key, for key messages
    bool lParamBit31 = false;         // key messages: the transition state, set on release
    bool ctrlDown = false;            // the Ctrl key was down when the message was taken
    bool targetInsideBrowser = false; // the target lies inside the window's browser, not on it
    bool routed = false;              // game window: the keyboard routing claimed the key press

    bool operator==(const Message&) const = default;
};

// Ctrl+N: a key press of N while Ctrl is down.
bool IsCtrlN(const Message& message);

// A right-button or context-menu message aimed inside the browser.
bool IsBrowserRightButton(const Message& message);

// A key press of F5.
bool IsF5(const Message& message);

struct LauncherDecision
{
    bool handled = false;
    bool refreshPortal = false; // reload the portal page, as F5 does in the game window

    bool operator==(const LauncherDecision&) const = default;
};

// The launcher's filter: it handles Ctrl+N and right-button messages inside its browser, and
// F5, on which it reloads its page.
LauncherDecision LauncherAEMessage(const Message& message);

// What the game filter needs of the game window.
struct GameWindowState
{
    bool gameLoaded = false;
    bool visible = false;
    bool browserBusy = false;
    bool activeObjectHeld = false; // the browser's in-place object has been obtained
};

enum class GameAction
{
    None,
    RefreshGame,
    HideToTray,
    RestoreFromTray,
};

struct GameDecision
{
    bool handled = false;
    // Obtain the browser's in-place object and hold it; then pass it this key press when
    // passToActiveObject is set (never for Backspace, Left and Right).
    bool obtainActiveObject = false;
    bool passToActiveObject = false;
    GameAction action = GameAction::None;
    bool writeDebugLine = false; // write kSystemCommandDebugLine

    bool operator==(const GameDecision&) const = default;
};

// The game filter. Its steps, for a key press: Ctrl+N is tested before the routing; the
// routing's answer becomes handled; Ctrl+N forces handled; a routed key press reaches the
// in-place object while the browser is idle and none is held; then Enter and Escape are not
// handled, F5 refreshes and F9 hides or restores (only once a game is loaded), both handled.
// A right-button message inside the browser is handled; a system command gets a debug line.
// The actions are to be taken in the order: in-place object, action, debug line.
GameDecision GameAEMessage(const Message& message, const GameWindowState& window);

} // namespace message_filter
