/*
 * Follows one round trip: a game start, the click that leads back to the launcher, F9 to bring the
 * game window up again, and a second start. Each step builds on the state the one before it left,
 * so their order matters.
 */
#include "GameWindowFixture.h"
#include "controls/TGraphicBtn.h"
#include "game_window/TTrayIcon.h"
#include "platform/browser/TWebBrowser.h"
#include "state/ProcessState.h"

namespace {

const QString kBlank = QStringLiteral("about:blank");

TEST_F(GameWindowTest, ChangeServerGoesBackToTheLauncherAndF9ThereBringsTheBlankGameBack)
{
    ServeRecordingPage("/game.html");
    const QString game = At(QStringLiteral("/game.html?server=1"));
    ASSERT_TRUE(StartAndWait(game));
    const std::uint16_t port = GamePort;

    const QPoint button = ScreenPoint(*m_window->GraphicButton6, {28, 10});
    Xdo({QStringLiteral("mousemove"), QString::number(button.x()), QString::number(button.y()),
         QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(WaitUntil([&] { return !m_portal.calls.empty(); }));
    // The comparison covers order as well as content: the portal's window is shown first, then
    // loaded.
    EXPECT_EQ(m_portal.calls, (std::vector<std::string>{"ShowPortalWindow", "LoadPortal"}));
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_FALSE(m_window->TrayIcon1->isVisible());
    EXPECT_TRUE(WaitUntil([&] { return Completed(kBlank) > 0; }));
    EXPECT_EQ(m_window->WebBrowser1->LocationURL(), kBlank);
    // The game stays loaded, its filter installed and its server up.
    EXPECT_TRUE(m_window->GameLoaded());
    EXPECT_TRUE(m_window->IdTCPServer1.Active());
    EXPECT_EQ(GamePort, port);

    // F9 in the launcher reaches the game window's filter.
    m_portal.window->activateWindow();
    // The key goes to whichever window is active, so the launcher must be active before F9 is
    // sent.
    ASSERT_TRUE(WaitUntil([&] { return m_portal.window->isActiveWindow(); }));
    Xdo({QStringLiteral("key"), QStringLiteral("F9")});
    EXPECT_TRUE(WaitUntil([&] { return m_window->isVisible(); }));
    EXPECT_EQ(m_window->WebBrowser1->LocationURL(), kBlank);
    EXPECT_FALSE(m_window->TrayIcon1->isVisible()) << "only StartGame shows the icon";
    // Still one request: F9 shows the window without loading the game again.
    EXPECT_EQ(m_http->Count("/game.html"), 1);

    // The next game start shows the icon again.
    ASSERT_TRUE(StartAndWait(game));
    EXPECT_TRUE(m_window->TrayIcon1->isVisible());
    EXPECT_EQ(m_http->Count("/game.html"), 2);
}

} // namespace
