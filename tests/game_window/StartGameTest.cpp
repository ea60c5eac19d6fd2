#include "GameWindowFixture.h"
#include "app/state/ProcessState.h"
#include "game_window/TTrayIcon.h"
#include "platform/browser/TWebBrowser.h"

#include <QLabel>
#include <QScreen>
#include <QTcpSocket>

namespace {

bool Listening(std::uint16_t port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(2000);
}

const QString kSevenSpaces = QStringLiteral("       ");

TEST_F(GameWindowTest, StartGameOpensTheGameShowsTheIconAndStartsTheServer)
{
    ServeRecordingPage("/game.html");
    const QString address = At(QStringLiteral("/game.html?server=1"));
    ASSERT_FALSE(m_window->GameLoaded());
    ASSERT_FALSE(m_window->TrayIcon1->isVisible());
    ASSERT_FALSE(m_window->IdTCPServer1.Active());

    ASSERT_TRUE(StartAndWait(address));
    EXPECT_TRUE(m_window->GameLoaded());
    EXPECT_EQ(m_window->WebBrowser1->LocationURL(), address);
    EXPECT_EQ(m_http->Count("/game.html"), 1);
    EXPECT_FALSE(m_window->FullWorkArea());
    EXPECT_TRUE(m_window->TrayIcon1->isVisible());
    EXPECT_EQ(m_window->TrayIcon1->toolTip(), QStringLiteral("Korvalin"));
    EXPECT_FALSE(m_window->TrayIcon1->icon().isNull());
    EXPECT_EQ(m_window->TrayIcon1->BalloonTimeout(), 10000);
    EXPECT_TRUE(m_window->IdTCPServer1.Active());
    EXPECT_EQ(m_window->IdTCPServer1.MaxConnections(), 1u);
    EXPECT_TRUE(Listening(GamePort));

    // A later game start takes the same server on.
    const std::uint16_t port = GamePort;
    ASSERT_TRUE(StartAndWait(At(QStringLiteral("/game.html?server=2"))));
    EXPECT_EQ(GamePort, port);
    EXPECT_TRUE(m_window->IdTCPServer1.Active());
}

TEST_F(GameWindowTest, StartGameTakesTheMessageFilterBeforeThePageLoads)
{
    // Held back, the page never completes: the filter is in place from the call on.
    ServeRecordingPage("/held.html");
    m_http->Hold("/held.html");
    m_window->show();
    m_window->StartGame(At(QStringLiteral("/held.html")));
    ASSERT_TRUE(WaitUntil([&] { return m_window->isActiveWindow(); }));
    ASSERT_TRUE(WaitUntil([&] { return m_http->Count("/held.html") == 1; }));
    Xdo({QStringLiteral("key"), QStringLiteral("F9")});
    EXPECT_TRUE(WaitUntil([&] { return !m_window->isVisible(); })) << "F9 hides the window";
    m_http->Release("/held.html");
}

struct SizeModeCase
{
    const char* name;
    const char* query;
    bool fullWorkArea;
};

const SizeModeCase kSizeModeCases[] = {
    {"NoMarker", "?server=1", false},
    {"MarkerLast", "?server=1&windowsize=max", true},
    {"UpperCaseLetter", "?server=1&windowSize=max", false},
    {"MarkerFirst", "?windowsize=max&server=1", true},
    {"UpperCaseValue", "?windowsize=MAX", false},
    {"MarkerInsideAnotherWord", "?oldwindowsize=maximum", true},
    {"MarkerInTheFragment", "?server=1#windowsize=max", true},
};

TEST_F(GameWindowTest, TheAddressChoosesTheSizeMode)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1920, 1052))
        << "the X session's screen is 1920 x 1080 with a 28-pixel tray strip at the bottom";
    ServeRecordingPage("/game.html");
    for (const auto& c : kSizeModeCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(StartAndWait(At(QStringLiteral("/game.html")) + QString::fromUtf8(c.query)));
        EXPECT_EQ(m_window->FullWorkArea(), c.fullWorkArea);
        const QRect expected = c.fullWorkArea ? QRect(0, 0, 1920, 1052) : QRect(96, 53, 1727, 946);
        EXPECT_TRUE(WaitUntil([&] { return m_window->geometry() == expected; }))
            << "placed at " << ::testing::PrintToString(m_window->geometry());
    }
}

TEST_F(GameWindowTest, DocumentCompleteShowsThePageTitleAndTakesTheBodyBorderAway)
{
    Serve("/game.html", QStringLiteral("<title>星辰试炼 · 一区</title>"),
          QStringLiteral("<script>document.body.setAttribute('style', "
                         "'border: 6px solid rgb(1, 2, 3); color: rgb(4, 5, 6)');</script>"));
    ASSERT_EQ(m_window->Label1->text(), kSevenSpaces);
    ASSERT_TRUE(StartAndWait(At(QStringLiteral("/game.html"))));
    EXPECT_EQ(m_window->Label1->text(), QStringLiteral("星辰试炼 · 一区"));
    EXPECT_EQ(m_window->Label1->size(), m_window->Label1->sizeHint()) << "sized to its text";
    EXPECT_TRUE(m_window->WebBrowser1->isVisible());
    EXPECT_TRUE(WaitUntil([&] {
        return Evaluate(QStringLiteral("document.body.style.borderWidth")).toString().isEmpty();
    }));
    // Only the width goes: the rest of the inline style stays.
    EXPECT_EQ(Evaluate(QStringLiteral("document.body.style.borderStyle")).toString(),
              QStringLiteral("solid"));
    EXPECT_EQ(Evaluate(QStringLiteral("document.body.style.borderColor")).toString(),
              QStringLiteral("rgb(1, 2, 3)"));
    EXPECT_EQ(Evaluate(QStringLiteral("document.body.style.color")).toString(),
              QStringLiteral("rgb(4, 5, 6)"));

    // A page without a title empties the label.
    Serve("/untitled.html", {}, QStringLiteral("<p>no title</p>"));
    const QString untitled = At(QStringLiteral("/untitled.html"));
    m_window->WebBrowser1->Navigate(untitled);
    ASSERT_TRUE(WaitUntil([&] { return Completed(untitled) == 1; }));
    EXPECT_EQ(m_window->Label1->text(), QString());
}

TEST_F(GameWindowTest, DocumentCompleteBeforeAnyGameChangesNothing)
{
    Serve("/page.html", QStringLiteral("<title>Portal</title>"),
          QStringLiteral("<script>document.body.style.borderWidth = '6px';</script>"));
    const QString address = At(QStringLiteral("/page.html"));
    m_window->show();
    m_window->WebBrowser1->Navigate(address);
    ASSERT_TRUE(WaitUntil([&] { return Completed(address) == 1; }));
    EXPECT_EQ(m_window->Label1->text(), kSevenSpaces);
    EXPECT_EQ(Evaluate(QStringLiteral("document.body.style.borderWidth")).toString(),
              QStringLiteral("6px"));
}

} // namespace
