#include "window_common/PressToMove.h"

#include <cstdlib>

namespace game {

void PressToMove::Press(std::int32_t x, std::int32_t y)
{
    m_waiting = true;
    m_x = x;
    m_y = y;
}

bool PressToMove::Moved(std::int32_t x, std::int32_t y, bool held)
{
    if (!m_waiting)
        return false;
    if (!held) {
        m_waiting = false;
        return false;
    }
    // In 64 bits: the pointer may be anywhere on a screen with negative coordinates.
    const bool far = std::llabs(std::int64_t{x} - m_x) >= kMoveStartDistance ||
                     std::llabs(std::int64_t{y} - m_y) >= kMoveStartDistance;
    if (far)
        m_waiting = false;
    return far;
}

void PressToMove::Release()
{
    m_waiting = false;
}

} // namespace game
