#pragma once

#include <cstdint>

// What the hit tests of the two frameless windows work with: a window's bounds and the answers
// a hit test gives. Plain, in 32-bit signed screen pixels.
namespace game {

struct Bounds
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const Bounds&) const = default;
};

// The answers of a borderless window's hit test, with the numbers the window system uses;
// Default leaves the point to the window's own handling.
enum class HitTestAnswer : std::int32_t
{
    Default = -1,
    HTCAPTION = 2,
    HTLEFT = 10,
    HTRIGHT = 11,
    HTTOP = 12,
    HTTOPLEFT = 13,
    HTTOPRIGHT = 14,
    HTBOTTOM = 15,
    HTBOTTOMLEFT = 16,
    HTBOTTOMRIGHT = 17,
};

} // namespace game
