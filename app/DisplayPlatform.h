#pragma once

#include <functional>
#include <optional>
#include <string>

// Which of Qt's window-system platforms the program asks for. Its windows are placed at
// absolute screen positions, cut to their pictures' shapes and show the desktop at the end: an
// X server offers all of that, a Wayland compositor to its native clients none of it. So in a
// Wayland session with an X server beside it (XWayland) the program runs on X; natively on
// Wayland only where no X server can be reached. Plain logic.
namespace display_platform {

// The environment as start-up finds it; an unset variable and an empty one are the same.
struct Session
{
    std::string qtPlatform;     // QT_QPA_PLATFORM: the user's own choice, kept as it is
    std::string waylandDisplay; // WAYLAND_DISPLAY
    std::string display;        // DISPLAY
};

inline constexpr const char* kX11 = "xcb";

// The platform to ask Qt for, or nothing to leave Qt to its own choice. xServerReachable is
// asked only when the answer depends on it.
std::optional<std::string>
ChoosePlatform(const Session& session,
               const std::function<bool(const std::string&)>& xServerReachable);

} // namespace display_platform
