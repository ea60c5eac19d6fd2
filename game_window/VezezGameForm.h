#pragma once

#include "game_window/PortalWindow.h"
#include "platform/desktop/DesktopServices.h"

#include <QWidget>

// The game window: hosts the game page once the launcher hands a game over.
class TForm2 : public QWidget
{
    Q_OBJECT

public:
    explicit TForm2(desktop::DesktopServices& services);

    // Where the way back to the launcher leads; set once during start-up.
    void SetPortalWindow(PortalWindow* portal) { m_portal = portal; }

private:
    desktop::DesktopServices& m_services;
    PortalWindow* m_portal = nullptr;
};
