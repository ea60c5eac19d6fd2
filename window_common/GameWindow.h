#pragma once

class QString;

// The game window as the launcher sees it: where a game start leads. The game window implements
// it; pairing the windows at start-up hands it to the launcher, which may not depend on the game
// window's own unit.
class GameWindow
{
public:
    virtual ~GameWindow() = default;
    // Shows the game window, starts the game at the address there, and gives it the name of the
    // program's desktop icon.
    virtual void OpenGame(const QString& address, const QString& shortcutName) = 0;
};
