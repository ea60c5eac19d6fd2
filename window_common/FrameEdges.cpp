/*
 * Translates hit-test answers into Qt's terms for resizing, pressing and pointer shape. EdgesFor
 * holds the only table of edges, and the other two functions draw on it, so the pointer shown over
 * a border matches the resize a press there starts.
 */
#include "window_common/FrameEdges.h"

namespace game {

Qt::Edges EdgesFor(HitTestAnswer answer)
{
    switch (answer) {
    case HitTestAnswer::HTLEFT:
        return Qt::LeftEdge;
    case HitTestAnswer::HTRIGHT:
        return Qt::RightEdge;
    case HitTestAnswer::HTTOP:
        return Qt::TopEdge;
    case HitTestAnswer::HTBOTTOM:
        return Qt::BottomEdge;
    case HitTestAnswer::HTTOPLEFT:
        return Qt::TopEdge | Qt::LeftEdge;
    case HitTestAnswer::HTTOPRIGHT:
        return Qt::TopEdge | Qt::RightEdge;
    case HitTestAnswer::HTBOTTOMLEFT:
        return Qt::BottomEdge | Qt::LeftEdge;
    case HitTestAnswer::HTBOTTOMRIGHT:
        return Qt::BottomEdge | Qt::RightEdge;
    case HitTestAnswer::HTCAPTION:
    case HitTestAnswer::Default:
        break;
    }
    // The caption, the default and a number outside the enumerators end here with no edges.
    return {};
}

PressAction PressActionFor(HitTestAnswer answer)
{
    // At most one part is set: HTCAPTION gives a move without edges, HTLEFT gives LeftEdge without
    // a move.
    return {answer == HitTestAnswer::HTCAPTION, EdgesFor(answer)};
}

Qt::CursorShape CursorFor(HitTestAnswer answer)
{
    const Qt::Edges edges = EdgesFor(answer);
    // Whole sets are compared, so a corner never passes for one of its sides.
    if (edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge))
        return Qt::SizeFDiagCursor;
    if (edges == (Qt::TopEdge | Qt::RightEdge) || edges == (Qt::BottomEdge | Qt::LeftEdge))
        return Qt::SizeBDiagCursor;
    if (edges == Qt::LeftEdge || edges == Qt::RightEdge)
        return Qt::SizeHorCursor;
    if (edges == Qt::TopEdge || edges == Qt::BottomEdge)
        return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}

} // namespace game
