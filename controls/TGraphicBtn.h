#pragma once

#include "controls/GraphicButtonRules.h"

#include <QPixmap>
#include <QWidget>
#include <functional>

class TGraphicButton;

// The button's own click event; Sender is the button that was clicked.
using TNotifyEvent = std::function<void(TGraphicButton* Sender)>;

// The picture button of every window. It shows one of three skins, each stretched over the
// whole control: the hover skin on entering and after every release, the pressed skin on a left
// press, the normal skin on leaving and on every repaint, also while the pointer rests over it.
// A left release within the normal skin's size (bounds inclusive) raises OnClick, whether or not
// a press came first. No caption, no frame, no keyboard focus; default bounds 0, 0, 50 x 50.
class TGraphicButton : public QWidget
{
    Q_OBJECT

public:
    explicit TGraphicButton(QWidget* parent = nullptr);

    // The button's own copies of its skins. The normal skin's size is the click area.
    const QPixmap& SkinNormal() const { return m_skinNormal; }
    const QPixmap& SkinOver() const { return m_skinOver; }
    const QPixmap& SkinDown() const { return m_skinDown; }
    const TNotifyEvent& OnClick() const { return m_onClick; }

    // Each copies the given picture into the button's own; a null picture changes nothing.
    // Only a new normal skin repaints the button; the others show at the next enter or press.
    void SetSkinNormal(const QPixmap& picture);
    void SetSkinOver(const QPixmap& picture);
    void SetSkinDown(const QPixmap& picture);
    void SetOnClick(TNotifyEvent handler);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Button1MouseEnter();
    void Button1MouseLeave();
    void Button1MouseDown(graphic_button::MouseButton button, int x, int y);
    void Button1MouseUp(graphic_button::MouseButton button, int x, int y);
    void React(const graphic_button::PointerEvent& event);
    void drawBmp(const QPixmap& picture);
    void GlyphChanged();
    const QPixmap& Picture(graphic_button::Skin skin) const;

    QPixmap m_skinNormal;
    QPixmap m_skinOver;
    QPixmap m_skinDown;
    TNotifyEvent m_onClick;
    // Set by drawBmp until its paint has run: the picture that paint draws instead of the normal
    // skin.
    const QPixmap* m_drawingAtOnce = nullptr;
};
