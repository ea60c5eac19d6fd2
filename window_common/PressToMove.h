#pragma once

#include <cstdint>

// When a press on a part of a window that moves or sizes it hands the pointer to the window
// system's move (or size) loop. The loop takes over the pointer and ends with the button's
// release, but a release that came before the loop took over is lost to it, and the window
// then sticks to the pointer until the next click. So the loop starts only once the pointer has
// gone a few pixels with the button still held: a press and release without a move between (a
// click, a touchpad's tap) is a click and starts nothing. Plain logic; no window system.
namespace game {

// How far, on either axis, the pointer goes with the button held before the loop starts.
inline constexpr std::int32_t kMoveStartDistance = 4;

class PressToMove
{
public:
    // The left button went down at (x, y), in screen pixels, on a part that moves or sizes.
    void Press(std::int32_t x, std::int32_t y);
    // The pointer is at (x, y); held: whether the left button is down with this event. True
    // exactly once per press, when the loop is to start now. A move that comes with the button
    // up ends the press as a release does.
    bool Moved(std::int32_t x, std::int32_t y, bool held);
    // The left button came up: a press whose loop has not started ends as a click.
    void Release();
    // A press is waiting for the pointer to go far enough.
    bool Waiting() const { return m_waiting; }

private:
    bool m_waiting = false;
    std::int32_t m_x = 0;
    std::int32_t m_y = 0;
};

} // namespace game
