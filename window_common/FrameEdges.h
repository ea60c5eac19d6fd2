#pragma once

#include "window_common/FrameHitTest.h"

#include <Qt>

// What the answer of a frameless window's hit test means to Qt: the edges a press there sizes,
// the move a press on the caption starts, and the pointer's shape over the point.
namespace game {

// The window edges a hit-test answer resizes; none for the caption and the default.
Qt::Edges EdgesFor(HitTestAnswer answer);

// What a left press on a part of the window that no control covers starts: a move, a resize at
// the given edges, or nothing.
struct PressAction
{
    bool move = false;
    Qt::Edges edges;

    bool operator==(const PressAction&) const = default;
};
PressAction PressActionFor(HitTestAnswer answer);

// The resize pointer of the answer's edges; the arrow elsewhere.
Qt::CursorShape CursorFor(HitTestAnswer answer);

} // namespace game
