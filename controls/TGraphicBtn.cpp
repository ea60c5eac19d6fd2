#include "TGraphicBtn.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {

using graphic_button::MouseButton;
using graphic_button::PointerKind;

MouseButton ButtonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return MouseButton::Left;
    case Qt::RightButton:
        return MouseButton::Right;
    default:
        return MouseButton::Other;
    }
}

// The pixel under the pointer: a position left of or above the button, however close, is
// outside it.
QPoint PixelOf(const QMouseEvent* event)
{
    const QPointF p = event->position();
    return {static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))};
}

} // namespace

TGraphicButton::TGraphicButton(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 50, 50);
}

void TGraphicButton::SetSkinNormal(const QPixmap& picture)
{
    if (picture.isNull())
        return;
    m_skinNormal = picture;
    GlyphChanged();
}

void TGraphicButton::SetSkinOver(const QPixmap& picture)
{
    if (!picture.isNull())
        m_skinOver = picture;
}

void TGraphicButton::SetSkinDown(const QPixmap& picture)
{
    if (!picture.isNull())
        m_skinDown = picture;
}

void TGraphicButton::SetOnClick(TNotifyEvent handler)
{
    m_onClick = std::move(handler);
}

void TGraphicButton::GlyphChanged()
{
    update();
}

void TGraphicButton::paintEvent(QPaintEvent*)
{
    // A paint that drawBmp did not ask for is a repaint, the platform's or an update's, and
    // shows the normal skin whatever the pointer is doing.
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), m_drawingAtOnce ? *m_drawingAtOnce : m_skinNormal);
    m_drawingAtOnce = nullptr;
}

void TGraphicButton::drawBmp(const QPixmap& picture)
{
    // Qt draws only inside a paint event: a synchronous repaint carries the picture there, so it
    // is on the screen before the pointer handler returns, and the next repaint replaces it.
    // While a browser in the window draws a frame, Qt holds the window's painting back and
    // paints later instead: the picture then waits for that paint.
    if (!isVisible())
        return;
    m_drawingAtOnce = &picture;
    repaint();
}

void TGraphicButton::enterEvent(QEnterEvent*)
{
    Button1MouseEnter();
}

void TGraphicButton::leaveEvent(QEvent*)
{
    Button1MouseLeave();
}

void TGraphicButton::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = PixelOf(event);
    Button1MouseDown(ButtonOf(event->button()), at.x(), at.y());
}

void TGraphicButton::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = PixelOf(event);
    Button1MouseUp(ButtonOf(event->button()), at.x(), at.y());
}

void TGraphicButton::Button1MouseEnter()
{
    React({PointerKind::Enter});
}

void TGraphicButton::Button1MouseLeave()
{
    React({PointerKind::Leave});
}

void TGraphicButton::Button1MouseDown(MouseButton button, int x, int y)
{
    React({PointerKind::Press, button, x, y});
}

void TGraphicButton::Button1MouseUp(MouseButton button, int x, int y)
{
    React({PointerKind::Release, button, x, y});
}

void TGraphicButton::React(const graphic_button::PointerEvent& event)
{
    const graphic_button::PictureSize normal{m_skinNormal.width(), m_skinNormal.height()};
    const auto reaction = graphic_button::ReactTo(event, static_cast<bool>(m_onClick), normal);
    if (reaction.draw)
        drawBmp(Picture(*reaction.draw));
    if (reaction.click) {
        // A copy, so that a handler may replace the button's handler while it runs.
        const TNotifyEvent handler = m_onClick;
        handler(this);
    }
}

const QPixmap& TGraphicButton::Picture(graphic_button::Skin skin) const
{
    switch (skin) {
    case graphic_button::Skin::Over:
        return m_skinOver;
    case graphic_button::Skin::Down:
        return m_skinDown;
    case graphic_button::Skin::Normal:
        break;
    }
    return m_skinNormal;
}
