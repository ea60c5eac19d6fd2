#pragma once

#include "window_common/CloseTip.h"

#include <QWidget>
#include <cstdint>

class QLabel;
class QTimer;
class TGraphicButton;

// The number the count-down shows at its next tick; the tick that finds it at 0 or below ends
// the process. Only TForm3::Timer1Timer changes it.
extern std::int32_t CloseCountdown;

// The close-tip bubble: after the game is quit it points at the program's desktop icon and
// counts down to the end of the process; its close button ends the process at once. Only its
// pictures and its text are visible, always on top, with no taskbar button. Created hidden; the
// game window's exit sequence arranges it and the game window shows it.
class TForm3 : public QWidget, public tip_window::CloseTipWindow
{
    Q_OBJECT

public:
    TForm3();

    std::int32_t Width() const override;
    std::int32_t Height() const override;
    void SetLeft(std::int32_t left) override;
    void SetTop(std::int32_t top) override;
    void ChooseTipArrow(bool FitsRight, bool FitsBelow) override;
    void EnableTimer1() override;
    void ShowTip() override;

    // A count-down tick: shows CloseCountdown and lowers it, or ends the process once it has
    // run out.
    void Timer1Timer();
    // Ends the process at once, whatever the count.
    void GraphicButton1Click(TGraphicButton* Sender);

    // The controls, in the order they are stacked, the first at the bottom.
    QLabel* Image1; // the banner
    QLabel* Image2; // arrow up and to the left
    QLabel* Image3; // arrow up and to the right
    QLabel* Image4; // arrow down and to the right
    QLabel* Image5; // arrow down and to the left
    QLabel* Label1;
    QLabel* Label2; // the count-down number
    QWidget* Panel1;
    TGraphicButton* GraphicButton1;
    QTimer* Timer1;

private:
    void MaskToPictures();
};
