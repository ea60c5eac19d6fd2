/*
 * Scales rectangles from logical to device pixels and icon positions the other way. Both
 * directions scale only the distance from the screen's origin, which is the same number in both
 * spaces, so going back is the same formula with the reciprocal factor. Icons are matched against
 * device rectangles because their positions arrive in device pixels.
 */
#include "platform/desktop/ScreenScale.h"

#include <cmath>
#include <cstdint>

namespace desktop {
namespace {

std::int32_t Round(double value)
{
    return static_cast<std::int32_t>(std::lround(value));
}

// A coordinate on one axis from the screen's origin: distance × factor.
std::int32_t Scaled(std::int64_t at, std::int32_t origin, double factor)
{
    return static_cast<std::int32_t>(origin + Round(static_cast<double>(at - origin) * factor));
}

// A screen that reports no sensible factor is taken as unscaled.
double Factor(const ScaledScreen& screen)
{
    return screen.scale > 0 ? screen.scale : 1;
}

} // namespace

ScreenRect DeviceGeometry(const ScaledScreen& screen)
{
    return ToDevice(screen.logical, screen);
}

ScreenRect ToDevice(const ScreenRect& logical, const ScaledScreen& screen)
{
    const double f = Factor(screen);
    return {Scaled(logical.x, screen.logical.x, f), Scaled(logical.y, screen.logical.y, f),
            Round(logical.width * f), Round(logical.height * f)};
}

DesktopIcon ToLogical(const DesktopIcon& icon, const std::vector<ScaledScreen>& screens)
{
    if (screens.empty())
        return icon;
    // Widened before the addition, so that a position near the 32-bit limit cannot overflow.
    const std::int64_t x = std::int64_t{icon.x} + kIconAnchorOffset;
    const std::int64_t y = std::int64_t{icon.y} + kIconAnchorOffset;
    const ScaledScreen* on = &screens.front();
    for (const auto& screen : screens) {
        if (DeviceGeometry(screen).Contains(x, y)) {
            on = &screen;
            break;
        }
    }
    // At factor 2 on a screen with origin 0, an icon at 100 has its point at 150, which becomes
    // 75, so the icon goes to 25.
    const double f = 1 / Factor(*on);
    DesktopIcon logical = icon;
    logical.x = static_cast<std::int32_t>(Scaled(x, on->logical.x, f) - kIconAnchorOffset);
    logical.y = static_cast<std::int32_t>(Scaled(y, on->logical.y, f) - kIconAnchorOffset);
    return logical;
}

} // namespace desktop
