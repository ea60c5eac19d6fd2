#include "window_common/WindowDrag.h"

#include "platform/desktop/SystemDrag.h"

namespace {

desktop::DragDirection DirectionOf(Qt::Edges edges)
{
    using D = desktop::DragDirection;
    const bool left = edges & Qt::LeftEdge, right = edges & Qt::RightEdge;
    const bool top = edges & Qt::TopEdge, bottom = edges & Qt::BottomEdge;
    if (top)
        return left ? D::TopLeft : right ? D::TopRight : D::Top;
    if (bottom)
        return left ? D::BottomLeft : right ? D::BottomRight : D::Bottom;
    return left ? D::Left : right ? D::Right : D::Move;
}

} // namespace

void WindowDrag::Press(const QMouseEvent& event, Qt::Edges edges)
{
    m_pressedAt = event.globalPosition().toPoint();
    m_press.Press(m_pressedAt.x(), m_pressedAt.y());
    m_edges = edges;
    m_handedOver = false;
}

void WindowDrag::Follow(QWindow* window, const QMouseEvent& event)
{
    if (event.type() == QEvent::MouseButtonRelease && event.button() == Qt::LeftButton) {
        m_press.Release();
        // The release came here, so the window manager had not taken the pointer yet: its
        // loop must not begin after the button.
        if (m_handedOver && window)
            desktop::CancelSystemDrag(static_cast<std::uint32_t>(window->winId()));
        m_handedOver = false;
        return;
    }
    if (event.type() != QEvent::MouseMove || !m_press.Waiting() || !window)
        return;
    const QPoint at = event.globalPosition().toPoint();
    // The server is asked last: a release it has seen may not have reached the program yet.
    if (!m_press.Moved(at.x(), at.y(), event.buttons() & Qt::LeftButton) ||
        !desktop::LeftButtonDownOnServer().value_or(true))
        return;
    m_handedOver = desktop::StartSystemDrag(static_cast<std::uint32_t>(window->winId()),
                                            m_pressedAt.x(), m_pressedAt.y(), DirectionOf(m_edges));
    if (m_handedOver)
        return;
    // Elsewhere (Wayland) the compositor's own move or resize, from where the pointer is.
    if (m_edges)
        window->startSystemResize(m_edges);
    else
        window->startSystemMove();
}
