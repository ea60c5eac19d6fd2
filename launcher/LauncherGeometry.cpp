#include "launcher/LauncherHitTest.h"
#include "launcher/LauncherPlacement.h"
#include "launcher/VezezEnterForm.h"
#include "platform/browser/TWebBrowser.h"
#include "platform/desktop/WindowType.h"
#include "window_common/FrameEdges.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

// The launcher's place on the screen, its shape, the presses on its artwork that move or size
// it, and its tab order around the browser.

void TForm1::PlaceOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    auto bounds = [](const QRect& r) { return game::Bounds{r.x(), r.y(), r.width(), r.height()}; };
    const game::Bounds placed =
        launch::PlaceLauncher(bounds(screen->geometry()), bounds(screen->availableGeometry()));
    move(placed.left, placed.top);
    // A tiling window manager would stretch the window over its tile; one of a fixed size floats.
    if (desktop::WindowManagerTiles())
        setFixedSize(size());
}

void TForm1::UpdateShape()
{
    // Child windows stand whole, as on a colour-keyed window, even where the artwork beneath
    // them is see-through.
    QRegion shape = m_frameShape;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isHidden() && !child->testAttribute(Qt::WA_TransparentForMouseEvents))
            shape += child->geometry();
    }
    setMask(shape);
}

void TForm1::mousePressEvent(QMouseEvent* event)
{
    // A press that a child window let through is that child's; only uncovered parts move or
    // size the window.
    const QPoint local = event->position().toPoint();
    if (event->button() != Qt::LeftButton || childAt(local))
        return QWidget::mousePressEvent(event);
    const QPoint global = event->globalPosition().toPoint();
    const QRect bounds = frameGeometry();
    const game::PressAction action = game::PressActionFor(launch::LauncherHitTest(
        global.x(), global.y(), {bounds.x(), bounds.y(), bounds.width(), bounds.height()}));
    if (action.move || action.edges)
        m_drag.Press(*event, action.edges);
}

void TForm1::mouseMoveEvent(QMouseEvent* event)
{
    m_drag.Follow(windowHandle(), *event);
    QWidget::mouseMoveEvent(event);
}

void TForm1::mouseReleaseEvent(QMouseEvent* event)
{
    m_drag.Follow(windowHandle(), *event);
    QWidget::mouseReleaseEvent(event);
}

bool TForm1::focusNextPrevChild(bool next)
{
    // The browser is no tab stop: Tab and Backtab pass over it and over the page widgets the
    // engine puts inside it, which it makes anew as pages come and go.
    QWidget* const start = focusWidget() ? focusWidget() : this;
    QWidget* candidate = start;
    do {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        const bool tabStop = (candidate->focusPolicy() & Qt::TabFocus) && candidate->isVisible() &&
                             candidate->isEnabled() && candidate->window() == this;
        if (tabStop && candidate != WebBrowser1 && !WebBrowser1->isAncestorOf(candidate)) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    } while (candidate != start);
    return false;
}
