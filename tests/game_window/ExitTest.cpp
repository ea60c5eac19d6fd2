#include "GameWindowFixture.h"
#include "controls/TGraphicBtn.h"
#include "game_window/TTrayIcon.h"
#include "platform/browser/TWebBrowser.h"
#include "state/ProcessState.h"
#include "tip_window/VezezShowCloseTipForm.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

// The cross asks first; answering No leaves the game exactly as it was.
TEST_F(GameWindowTest, TheCrossAsksAndNoLeavesTheGameRunning)
{
    ServeRecordingPage("/game.html");
    const QString game = At(QStringLiteral("/game.html?server=1"));
    ASSERT_TRUE(StartAndWait(game));

    struct Seen
    {
        QString text, caption;
        QMessageBox::Icon icon = QMessageBox::Critical;
        QMessageBox::StandardButtons buttons;
    } seen;
    bool answered = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || answered)
            return;
        seen = {box->text(), box->windowTitle(), box->icon(), box->standardButtons()};
        answered = true;
        box->button(QMessageBox::No)->click();
    });
    poll.start(20);

    const QPoint cross = ScreenPoint(*m_window->GraphicButton1, {16, 13});
    Xdo({QStringLiteral("mousemove"), QString::number(cross.x()), QString::number(cross.y()),
         QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(WaitUntil([&] { return answered; }));
    EXPECT_EQ(seen.text, QStringLiteral("亲，确定要退出游戏吗？"));
    EXPECT_EQ(seen.caption, QStringLiteral("呜呜呜。。。"));
    EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
    EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);

    EXPECT_TRUE(m_window->isVisible());
    EXPECT_TRUE(m_window->TrayIcon1->isVisible());
    EXPECT_TRUE(m_window->IdTCPServer1.Active());
    EXPECT_FALSE(m_window->Timer1->isActive());
    EXPECT_EQ(m_window->WebBrowser1->LocationURL(), game);
}

// F9 and F5 typed into the quit box stay there: the game is neither hidden behind the box nor
// reloaded, and Escape then answers No.
TEST_F(GameWindowTest, KeysInTheQuitBoxDoNotReachTheGame)
{
    ServeRecordingPage("/game.html");
    const QString game = At(QStringLiteral("/game.html"));
    ASSERT_TRUE(StartAndWait(game));
    const int completed = Completed(game);

    QMessageBox* box = nullptr;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (box)
            return;
        box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box->isActiveWindow())
            Xdo({QStringLiteral("key"), QStringLiteral("F9"), QStringLiteral("F5"),
                 QStringLiteral("Escape")});
        else
            box = nullptr;
    });
    poll.start(20);
    m_window->GraphicButton1->OnClick()(m_window->GraphicButton1);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_FALSE(m_window->Timer1->isActive()) << "Escape answered No";
    EXPECT_TRUE(m_window->IdTCPServer1.Active());
    // Once the box has closed the filter is back: F5 reloads, and the page was asked for only
    // twice, first load and this reload.
    Xdo({QStringLiteral("key"), QStringLiteral("F5")});
    ASSERT_TRUE(WaitUntil([&] { return Completed(game) > completed; }));
    EXPECT_EQ(m_http->Count("/game.html"), 2);
    EXPECT_TRUE(m_window->isVisible());
}

// Confirmed, but showing the desktop fails: the failure path ends the process at once with
// exit code 0, before any tip could be shown. The question is answered in a process of its own.
TEST_F(GameWindowTest, AFailureAfterYesEndsTheProcessAtOnceWithZero)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ServeRecordingPage("/game.html");
    ASSERT_TRUE(StartAndWait(At(QStringLiteral("/game.html?server=1"))));
    m_services->desktopToggle = desktop::DesktopToggle::Failed;
    TForm3 tip;
    Form3 = &tip;
    m_window->SetCloseTipWindow(&tip);

    EXPECT_EXIT(
        {
            QTimer answer;
            QObject::connect(&answer, &QTimer::timeout, [] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                    box->button(QMessageBox::Yes)->click();
            });
            answer.start(20);
            m_window->GraphicButton1->OnClick()(m_window->GraphicButton1);
            // Only a sequence that did not end the process comes here.
            std::fprintf(stderr, "the sequence returned\n");
            std::_Exit(3);
        },
        testing::ExitedWithCode(0), "");
    Form3 = nullptr;
}

} // namespace
