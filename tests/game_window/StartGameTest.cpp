#include "GameWindowFixture.h"

#include "app/state/ProcessState.h"
#include "game_window/TTrayIcon.h"
#include "platform/browser/TWebBrowser.h"

#include <QTcpSocket>

namespace {

bool Listening(std::uint16_t port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(2000);
}

TEST_F(GameWindowTest, StartGameOpensTheGameShowsTheIconAndStartsTheServer)
{
    Serve("/game.html", QStringLiteral("<title>Game</title>"), QStringLiteral("game"));
    const QString address = At(QStringLiteral("/game.html?server=1"));
    ASSERT_FALSE(m_window->GameLoaded());
    ASSERT_FALSE(m_window->TrayIcon1->isVisible());

    ASSERT_TRUE(StartAndWait(address));
    EXPECT_TRUE(m_window->GameLoaded());
    EXPECT_EQ(m_window->WebBrowser1->LocationURL(), address);
    EXPECT_EQ(m_http->Count("/game.html"), 1);
    EXPECT_FALSE(m_window->FullWorkArea());
    EXPECT_TRUE(m_window->TrayIcon1->isVisible());
    EXPECT_TRUE(m_window->IdTCPServer1.Active());
    EXPECT_TRUE(Listening(GamePort));
}

} // namespace
