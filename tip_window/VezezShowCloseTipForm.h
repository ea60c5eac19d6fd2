#pragma once

#include <QWidget>

// The close-tip bubble: points at the desktop icon after the game is quit, then ends the process.
class TForm3 : public QWidget
{
    Q_OBJECT

public:
    TForm3();
};
