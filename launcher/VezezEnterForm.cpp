#include "VezezEnterForm.h"

#include "app/state/ProcessState.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

TForm1::TForm1(desktop::DesktopServices& services) : m_services(services)
{
    JumpId = 7;
    FirstBlankLoad = true;

    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Korvalin"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    setFixedSize(1280, 768);
    move(QGuiApplication::primaryScreen()->geometry().center() - rect().center());
}

void TForm1::FormCreate() {}

void TForm1::ShowPortalWindow()
{
    show();
}

void TForm1::LoadPortal() {}

void TForm1::closeEvent(QCloseEvent* event)
{
    // The launcher is the main window: closing it ends the message loop.
    QWidget::closeEvent(event);
    QCoreApplication::quit();
}
