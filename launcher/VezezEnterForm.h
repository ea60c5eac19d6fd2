#pragma once

#include "game_window/PortalWindow.h"
#include "platform/desktop/DesktopServices.h"

#include <QWidget>

// The launcher: the first window and the application's main window.
class TForm1 : public QWidget, public PortalWindow
{
    Q_OBJECT

public:
    explicit TForm1(desktop::DesktopServices& services);

    // Runs once, right after construction, during start-up.
    void FormCreate();

    void ShowPortalWindow() override;
    void LoadPortal() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    desktop::DesktopServices& m_services;
};
