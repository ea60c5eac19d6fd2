#pragma once

#include "window_common/FrameHitTest.h"

#include <cstdint>

// Where the launcher goes when it is first shown. Plain logic.
namespace launch {

// A run of the window's rows or columns, from start up to, not including, end.
struct Span
{
    std::int32_t start = 0;
    std::int32_t end = 0;

    std::int32_t Length() const { return end - start; }
};

// What of the window one axis holds: its length, the part its artwork covers (the rest is
// see-through) and the part its controls need (the title, the buttons, the browser and the
// texts; the rest of the artwork is decoration).
struct AxisLayout
{
    std::int32_t length = 0;
    Span artwork;
    Span controls;
};

// The launcher's rows and columns: the 1280 x 768 window, its frame's opaque pixels (rows 88 to
// 767, columns 77 to 1279), and its controls, from the debug edit box at column 136 and the
// title at row 88 to the version label that ends at column 1215 and row 725.
inline constexpr AxisLayout kLauncherColumns{1280, {77, 1280}, {136, 1215}};
inline constexpr AxisLayout kLauncherRows{768, {88, 768}, {88, 725}};

// Where the window starts on one axis. It keeps the preferred start where that leaves it whole
// inside the work area's span, or comes as close to it as it can while it is inside; where the
// work area is too short for the whole window, the same holds for the artwork, so that only
// see-through rows leave it, else for the controls, so that only decoration leaves it. Where
// even the controls do not fit, they start at the work area's start, which keeps the title
// and the buttons inside.
std::int32_t PlaceOnAxis(std::int32_t preferred, Span workArea, const AxisLayout& window);

// The launcher's upper-left corner: centred on the screen, moved into the work area as above.
game::Bounds PlaceLauncher(const game::Bounds& screen, const game::Bounds& workArea);

} // namespace launch
