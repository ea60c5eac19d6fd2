#include "game_window/GameGeometry.h"
#include "game_window/VezezGameForm.h"
#include "platform/browser/TWebBrowser.h"
#include "window_common/FrameEdges.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

// The game window's bounds and alignment, its size modes, and the presses on its margin and
// title bar that move or size it.

namespace {

constexpr int kMargin = 2;
constexpr int kTitleBarHeight = 58;
constexpr int kPanel3Width = 422;

game::Bounds BoundsOf(const QRect& rect)
{
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

} // namespace

// The panels' alignment: Panel1 along the top inside the margin, Panel3 at its right with Image1
// filling the rest, Panel2 below them.
void TForm2::AlignControls()
{
    const QRect inner = rect().marginsRemoved(QMargins(kMargin, kMargin, kMargin, kMargin));
    Panel1->setGeometry(inner.left(), inner.top(), inner.width(), kTitleBarHeight);
    Panel3->setGeometry(inner.width() - kPanel3Width, 0, kPanel3Width, kTitleBarHeight);
    Image1->setGeometry(0, 0, std::max(0, inner.width() - kPanel3Width), kTitleBarHeight);
    Image2->setGeometry(0, 0, kPanel3Width, kTitleBarHeight);
    Panel2->setGeometry(inner.left(), inner.top() + kTitleBarHeight, inner.width(),
                        std::max(0, inner.height() - kTitleBarHeight));
}

void TForm2::SetSizeMode(int mode)
{
    // The bounds are the program's own from here on.
    m_comingBack->stop();
    const game::SizeModeResult result =
        game::SetSizeMode(mode, m_fullWorkArea, m_workWidth, m_workHeight, BoundsOf(geometry()));
    m_fullWorkArea = result.fullWorkArea;
    setGeometry(result.bounds.left, result.bounds.top, result.bounds.width, result.bounds.height);
    AlignControls();
    FitBrowser();
}

void TForm2::FitBrowser()
{
    const game::Bounds bounds = game::FitBrowser(Panel2->width(), Panel2->height());
    WebBrowser1->setGeometry(bounds.left, bounds.top, bounds.width, bounds.height);
}

// The window itself is reached only over its margin: there its hit test decides.
void TForm2::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || childAt(event->position().toPoint())) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint point = event->globalPosition().toPoint();
    const game::HitTestAnswer answer =
        game::GameHitTest(point.x(), point.y(), BoundsOf(geometry()), m_fullWorkArea);
    if (const game::PressAction action = game::PressActionFor(answer); action.move || action.edges)
        m_drag.Press(*event, action.edges);
}

void TForm2::mouseMoveEvent(QMouseEvent* event)
{
    m_drag.Follow(windowHandle(), *event);
    const QPoint point = event->globalPosition().toPoint();
    setCursor(game::CursorFor(
        game::GameHitTest(point.x(), point.y(), BoundsOf(geometry()), m_fullWorkArea)));
    QWidget::mouseMoveEvent(event);
}

void TForm2::mouseReleaseEvent(QMouseEvent* event)
{
    m_drag.Follow(windowHandle(), *event);
    QWidget::mouseReleaseEvent(event);
}

void TForm2::DragWindow(const QMouseEvent& press)
{
    if (!m_fullWorkArea && press.button() == Qt::LeftButton)
        m_drag.Press(press);
}
