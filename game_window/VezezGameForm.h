#pragma once

#include <QWidget>

// The game window: hosts the game page once the launcher hands a game over.
class TForm2 : public QWidget
{
    Q_OBJECT

public:
    TForm2();
};
