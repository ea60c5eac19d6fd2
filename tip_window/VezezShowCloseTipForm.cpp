#include "VezezShowCloseTipForm.h"

TForm3::TForm3()
{
    // A tool window: always on top, no taskbar button, and no reason for a window manager to
    // leave a shown desktop.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("Form3"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    setFixedSize(350, 133);
}
