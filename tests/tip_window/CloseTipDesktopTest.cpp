#include "TipOnScreen.h"
#include "platform/desktop/ShowingDesktop.h"

#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

// The close-tip window in the X session of scripts/xsession.sh, under openbox, as the user meets
// it: shown by a process of its own (close_tip_probe) and clicked with xdotool.
namespace {

using namespace tip_on_screen;

// A plain window that notes where it was pressed.
class PressedWindow : public QWidget
{
public:
    PressedWindow(QRect bounds, QColor colour)
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        QPalette palette;
        palette.setColor(QPalette::Window, colour);
        setPalette(palette);
        setAutoFillBackground(true);
        setGeometry(bounds);
    }
    std::vector<QPoint> presses;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        presses.push_back(event->globalPosition().toPoint());
    }
};

const QColor kBelow(255, 0, 0);

class CloseTipOnTheDesktop : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "close_tip_desktop_test";
        static char* argv[] = {name, nullptr};
        static QApplication app(argc, argv);
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_x.SyncWithWindowManager()) << "no window manager that answers";
        if (m_x.ShowingDesktop() != 0) {
            ASSERT_EQ(desktop::ToggleShowingDesktop(), desktop::DesktopToggle::Toggled);
            ASSERT_TRUE(WaitUntil([&] { return m_x.ShowingDesktop() == 0; }, kTipPatienceMs));
        }
    }

    // A normal window under where the tip goes, shown and active.
    std::unique_ptr<PressedWindow> WindowBelow()
    {
        auto window = std::make_unique<PressedWindow>(QRect(200, 100, 700, 400), kBelow);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(WaitUntil(
            [&] {
                return window->isActiveWindow() && m_x.PixelAt({850, 450}) == kBelow;
            },
            kTipPatienceMs));
        return window;
    }

    XConnection m_x;
};

TEST_F(CloseTipOnTheDesktop, ShownOverTheShownDesktopWhereItWasPlacedWithoutLeavingIt)
{
    ASSERT_EQ(desktop::ToggleShowingDesktop(), desktop::DesktopToggle::Toggled);
    ASSERT_TRUE(WaitUntil([&] { return m_x.ShowingDesktop() == 1; }, kTipPatienceMs));

    ShownTip tip({300, 200}, true, true);
    const xcb_window_t window = tip.Shown();
    ASSERT_NE(window, 0u) << "the window manager kept the tip hidden";
    EXPECT_TRUE(m_x.Viewable(window));
    ASSERT_TRUE(m_x.SyncWithWindowManager());
    EXPECT_EQ(m_x.ShowingDesktop(), 1u) << "showing the tip ended the showing of the desktop";
    EXPECT_EQ(m_x.OnScreen(window), QPoint(300, 200));
    EXPECT_TRUE(m_x.Holds(window, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"));
    // A notification, which KWin shows where it was put, and a splash screen to window managers
    // that do not know notifications; taskbars list neither.
    EXPECT_EQ(m_x.Property(window, "_NET_WM_WINDOW_TYPE"),
              (std::vector<std::uint32_t>{m_x.Atom("_NET_WM_WINDOW_TYPE_NOTIFICATION"),
                                          m_x.Atom("_NET_WM_WINDOW_TYPE_SPLASH")}));
}

TEST_F(CloseTipOnTheDesktop, StaysAboveAWindowActivatedAfterIt)
{
    ShownTip tip({300, 200}, true, true);
    const xcb_window_t window = tip.Shown();
    ASSERT_NE(window, 0u);
    auto below = WindowBelow();
    below->raise();
    ASSERT_TRUE(m_x.SyncWithWindowManager());

    const auto stacking = m_x.Property(m_x.Root(), "_NET_CLIENT_LIST_STACKING");
    const auto tipAt = std::find(stacking.begin(), stacking.end(), window);
    const auto otherAt =
        std::find(stacking.begin(), stacking.end(), static_cast<std::uint32_t>(below->winId()));
    ASSERT_NE(tipAt, stacking.end());
    ASSERT_NE(otherAt, stacking.end());
    EXPECT_GT(tipAt, otherAt) << "the bottom of the stack comes first";
    EXPECT_NE(m_x.PixelAt(tip.At(170, 60)), kBelow) << "the banner is hidden";
}

// Where the tip has neither picture nor text, the window beneath shows and takes the pointer.
TEST_F(CloseTipOnTheDesktop, OutsideItsPicturesItIsSeeThrough)
{
    auto below = WindowBelow();
    ShownTip tip({300, 200}, true, true);
    ASSERT_NE(tip.Shown(), 0u);
    const QPoint banner = tip.At(170, 60), clear = tip.At(200, 12);
    ASSERT_TRUE(WaitUntil([&] { return m_x.PixelAt(banner) != kBelow; }, kTipPatienceMs));
    EXPECT_EQ(m_x.PixelAt(clear), kBelow);

    // The press on the banner, which the window beneath must not see, comes first.
    Xdotool({"mousemove", QString::number(banner.x()), QString::number(banner.y()), "click", "1"});
    Xdotool({"mousemove", QString::number(clear.x()), QString::number(clear.y()), "click", "1"});
    ASSERT_TRUE(WaitUntil([&] { return !below->presses.empty(); }, kTipPatienceMs));
    EXPECT_EQ(below->presses.front(), clear);
}

TEST_F(CloseTipOnTheDesktop, ClickOnTheCloseButtonEndsTheProcessAtOnce)
{
    ShownTip tip({300, 200}, false, true);
    ASSERT_NE(tip.Shown(), 0u);
    // Panel1 at 20, 20 after the arrow for the left side; the middle of its button.
    const QPoint button = tip.At(37, 37);
    Xdotool({"mousemove", QString::number(button.x()), QString::number(button.y()), "click", "1"});
    EXPECT_EQ(tip.ExitCode(), 0);
    EXPECT_FALSE(tip.Lines().contains("release handled")) << tip.Lines().join('|').toStdString();
}

TEST_F(CloseTipOnTheDesktop, PressOnTheCloseButtonReleasedOutsideLeavesItToTheCountdown)
{
    ShownTip tip({300, 200}, true, true);
    ASSERT_NE(tip.Shown(), 0u);
    // Panel1 at 290, 20 after the arrow for the right side.
    const QPoint button = tip.At(307, 37), away = tip.At(150, 60);
    Xdotool({"mousemove", QString::number(button.x()), QString::number(button.y()), "mousedown",
             "1", "mousemove", QString::number(away.x()), QString::number(away.y()), "mouseup",
             "1"});
    ASSERT_TRUE(tip.WaitForLine("release handled")) << "the release ended the process";
    EXPECT_EQ(tip.ExitCode(), 0);
    const QStringList countdown = {"label 5", "label 7", "label 6", "label 5",
                                   "label 4", "label 3", "label 2", "label 1"};
    EXPECT_EQ(tip.Lines().mid(tip.Lines().indexOf("release handled") + 1), countdown);
}

} // namespace
