#pragma once

#include "platform/desktop/DesktopTypes.h"

#include <vector>

// The windows are placed in logical pixels, which a scaled screen (Qt's scale factor, set for
// the whole session or per screen) draws larger; the desktop icon managers, their position
// files and the accessibility bus count device pixels. Each screen keeps its origin in both;
// within a screen a logical pixel is scale device pixels, and values are rounded to the nearest
// pixel, half away from zero. Plain logic.
namespace desktop {

// One screen as the windows see it: its rectangle in logical pixels and its scale factor.
struct ScaledScreen
{
    ScreenRect logical;
    double scale = 1;
};

// The screen's rectangle in device pixels.
ScreenRect DeviceGeometry(const ScaledScreen& screen);

// A rectangle of the screen (its work area, say) given in logical pixels, in device pixels.
ScreenRect ToDevice(const ScreenRect& logical, const ScaledScreen& screen);

// An icon found in device pixels, in logical pixels: the point the bubble points at, 50 pixels
// right of and below the item's corner, stays on the same spot of the screen, so that the
// bubble's arrow lands where it lands on an unscaled screen. The screen whose device rectangle
// holds that point converts it; a point on no screen is converted by the first screen, and with
// no screens the icon is left as it is.
DesktopIcon ToLogical(const DesktopIcon& icon, const std::vector<ScaledScreen>& screens);

} // namespace desktop
