#include "GameGeometry.h"

namespace game {

namespace {

// A 32-bit side times the 24-bit mantissa of the float needs up to 55 bits: long double holds
// the product exactly, where double could round it up to the next whole pixel.
std::int32_t Scaled(std::int32_t side)
{
    return static_cast<std::int32_t>(static_cast<long double>(side) *
                                     static_cast<long double>(WindowScale));
}

std::int32_t CentredOrigin(std::int32_t workSide, std::int32_t side)
{
    return static_cast<std::int32_t>((static_cast<double>(workSide) - side) * 0.5);
}

SizeModeResult NormalMode(std::int32_t workWidth, std::int32_t workHeight)
{
    const Size size = ScaledSize(workWidth, workHeight);
    return {{CentredOrigin(workWidth, size.width), CentredOrigin(workHeight, size.height),
             size.width, size.height},
            false};
}

} // namespace

Size ScaledSize(std::int32_t workWidth, std::int32_t workHeight)
{
    return {Scaled(workWidth), Scaled(workHeight)};
}

SizeModeResult SetSizeMode(int mode, bool fullWorkArea, std::int32_t workWidth,
                           std::int32_t workHeight, const Bounds& current)
{
    if (mode == 2)
        mode = fullWorkArea ? 0 : 1;
    switch (mode) {
    case 0:
        return NormalMode(workWidth, workHeight);
    case 1:
        return {{0, 0, workWidth, workHeight}, true};
    default:
        return {current, fullWorkArea};
    }
}

Bounds FitBrowser(std::int32_t panel2Width, std::int32_t panel2Height)
{
    return {-2, -2, panel2Width + 6, panel2Height + 6};
}

HitTestAnswer GameHitTest(std::int32_t x, std::int32_t y, const Bounds& window, bool fullWorkArea)
{
    if (fullWorkArea)
        return HitTestAnswer::Default;
    // Worked in 64 bits so that a window near the end of the coordinate range cannot wrap.
    const std::int64_t l = window.left, t = window.top;
    const std::int64_t r = l + window.width, b = t + window.height;
    const bool atRight = x >= r - 2, atBottom = y >= b - 2;
    const bool nearLeft = x <= l + 2, nearTop = y <= t + 2;
    if (atRight && atBottom)
        return HitTestAnswer::HTBOTTOMRIGHT;
    if (nearLeft && atBottom)
        return HitTestAnswer::HTBOTTOMLEFT;
    if (nearLeft && nearTop)
        return HitTestAnswer::HTTOPLEFT;
    if (atRight && nearTop)
        return HitTestAnswer::HTTOPRIGHT;
    if (atRight)
        return HitTestAnswer::HTRIGHT;
    if (atBottom)
        return HitTestAnswer::HTBOTTOM;
    if (l <= x && nearLeft)
        return HitTestAnswer::HTLEFT;
    // The topmost row itself moves the window: only the row below it resizes upward.
    if (t < y && nearTop)
        return HitTestAnswer::HTTOP;
    if (l <= x && x <= r && t <= y && y <= t + 30)
        return HitTestAnswer::HTCAPTION;
    return HitTestAnswer::Default;
}

} // namespace game
