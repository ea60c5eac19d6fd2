#pragma once

#include "window_common/FrameHitTest.h"

#include <cstdint>

// The game window's geometry: its size from the work area, the three size modes, the browser's
// fit inside its panel and the window's hit test. Plain arithmetic in 32-bit
// signed screen pixels; no window system.
namespace game {

// Size factor of size mode 0, as the 32-bit float the window keeps (0.89999997615814208984375).
inline constexpr float WindowScale = 0.9f;

struct Size
{
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const Size&) const = default;
};

// The window's size in size mode 0 and at construction: each side of the work area times
// WindowScale, the product formed exactly from the float value and truncated toward zero
// (1920 x 1040 gives 1727 x 935).
Size ScaledSize(std::int32_t workWidth, std::int32_t workHeight);

struct SizeModeResult
{
    Bounds bounds;
    bool fullWorkArea = false;

    bool operator==(const SizeModeResult&) const = default;
};

// Mode 0: the scaled size; left and top are half the room the work area's width and height leave
// around it, truncated toward zero, counted from the screen origin.
// Mode 1: the work area's size at the screen origin (0, 0), FullWorkArea set.
// Mode 2: mode 0 while FullWorkArea is set, otherwise mode 1.
// Any other mode keeps the bounds and the flag.
SizeModeResult SetSizeMode(int mode, bool fullWorkArea, std::int32_t workWidth,
                           std::int32_t workHeight, const Bounds& current);

// The browser's bounds inside Panel2: 2 pixels beyond the panel at the left and top and 4 at
// the right and bottom; the panel clips it.
Bounds FitBrowser(std::int32_t panel2Width, std::int32_t panel2Height);

// The game window's hit test for the pointer at screen point (x, y) over a window with the
// given bounds: the 2-pixel frame resizes, the top row and the caption strip move. While the
// window fills the work area every point gets the default handling. The point is signed, so a
// window on a monitor left of or above the primary one answers as anywhere else; screen
// positions on X11 are 16-bit signed values, the same range the window system's message holds.
HitTestAnswer GameHitTest(std::int32_t x, std::int32_t y, const Bounds& window, bool fullWorkArea);

} // namespace game
