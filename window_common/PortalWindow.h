#pragma once

class GameWindow;

// The launcher as the game window sees it: where its way back leads. The launcher implements
// it; start-up hands it to the game window, which may not depend on the launcher's own unit.
class PortalWindow
{
public:
    virtual ~PortalWindow() = default;
    // Shows the launcher window again.
    virtual void ShowPortalWindow() = 0;
    // Loads the portal page anew, or the blank page and the debug box in manual mode.
    virtual void LoadPortal() = 0;
    // Where the portal's game start leads; set when the game window is paired with it.
    virtual void SetGameWindow(GameWindow* game) = 0;
};
