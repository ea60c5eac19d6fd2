#include "VezezGameForm.h"

TForm2::TForm2(desktop::DesktopServices& services) : m_services(services)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Korvalin"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    resize(1208, 700);
}
