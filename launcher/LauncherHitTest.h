#pragma once

#include "window_common/FrameHitTest.h"

#include <cstdint>

namespace launch {

// The launcher's hit test for the pointer at screen point (x, y) over a window with the given
// bounds: the 2-pixel strips along the right and bottom edges and their corner resize, every
// other point of the window moves it. Only the parts no child widget covers are asked.
game::HitTestAnswer LauncherHitTest(std::int32_t x, std::int32_t y, const game::Bounds& window);

} // namespace launch
