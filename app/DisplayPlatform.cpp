#include "app/DisplayPlatform.h"

namespace display_platform {

std::optional<std::string>
ChoosePlatform(const Session& session,
               const std::function<bool(const std::string&)>& xServerReachable)
{
    // Without a Wayland display Qt takes X anyway; a stale DISPLAY beside one is left to Qt's
    // Wayland platform.
    if (!session.qtPlatform.empty() || session.waylandDisplay.empty() || session.display.empty())
        return std::nullopt;
    if (!xServerReachable(session.display))
        return std::nullopt;
    return std::string(kX11);
}

} // namespace display_platform
