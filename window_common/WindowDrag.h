#pragma once

#include "window_common/PressToMove.h"

#include <QMouseEvent>
#include <QWindow>

// A left press that moves or sizes a window through the window system's loop, handed over once
// the pointer has gone far enough with the button held (PressToMove): a click or a tap on the
// part that drags starts nothing, and no loop begins after its button has come up.
class WindowDrag
{
public:
    // The left press on a part that drags: a move without edges, a resize at the edges given.
    void Press(const QMouseEvent& event, Qt::Edges edges = {});
    // Follows a move or a release of the mouse, and starts the window's loop when it is time.
    void Follow(QWindow* window, const QMouseEvent& event);

private:
    game::PressToMove m_press;
    QPoint m_pressedAt;
    Qt::Edges m_edges;
    // The window manager was asked to take the pointer over for this press.
    bool m_handedOver = false;
};
