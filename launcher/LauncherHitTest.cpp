/*
 * Tells which part of the launcher's frame a screen point falls on, trying the corner before the
 * two edges it belongs to, and the body last.
 */
#include "LauncherHitTest.h"

namespace launch {

game::HitTestAnswer LauncherHitTest(std::int32_t x, std::int32_t y, const game::Bounds& window)
{
    using game::HitTestAnswer;
    // Summed in 64 bits so that left plus width cannot overflow.
    const std::int64_t l = window.left, t = window.top;
    const std::int64_t r = l + window.width, b = t + window.height;
    const bool atRight = x >= r - 2, atBottom = y >= b - 2;
    if (atRight && atBottom)
        return HitTestAnswer::HTBOTTOMRIGHT;
    if (atRight)
        return HitTestAnswer::HTRIGHT;
    if (atBottom)
        return HitTestAnswer::HTBOTTOM;
    if (l <= x && x <= r && t <= y && y <= b)
        return HitTestAnswer::HTCAPTION;
    return HitTestAnswer::Default;
}

} // namespace launch
