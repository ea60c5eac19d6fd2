/*
 * Drives the game window's local TCP server through real sockets, and its tray icon, balloon and
 * close tip through direct calls. The fixture has a game page loaded before each test body runs.
 * Commands go out as UTF-16LE bytes, and their effects are read from the tray icon's properties,
 * the visible balloon and the debug lines that the fake services record. Client and server live in
 * one process, so the effects of network, window and timer events are awaited with WaitUntil
 * before they are checked.
 */
#include "GameWindowFixture.h"
#include "game_window/TTrayIcon.h"
#include "state/ProcessState.h"
#include "support/Utf16Le.h"
#include "tip_window/VezezShowCloseTipForm.h"

#include <QTcpSocket>
#include <QTimer>

namespace {

using localserver::BalloonFlags;

// Commands must reach the port as two bytes for each UTF-16 unit, low byte first; the answer
// checked below, "count:1", comes back with one byte for each character.
QByteArray Utf16(const QString& text)
{
    return QByteArray::fromStdString(Utf16Le(text.toStdU16String()));
}

class GameServer : public GameWindowTest
{
protected:
    // The base must run first: it makes the HTTP server and the window that the next two lines
    // use.
    void SetUp() override
    {
        GameWindowTest::SetUp();
        ServeRecordingPage("/game.html");
        ASSERT_TRUE(StartAndWait(At(QStringLiteral("/game.html"))));
    }

    // A client of the game window's port, connected.
    std::unique_ptr<QTcpSocket> Connect()
    {
        // Uses EXPECT because ASSERT needs a function that returns void, so a socket that failed
        // to connect is still returned.
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, GamePort);
        EXPECT_TRUE(WaitUntil([&] { return socket->state() == QAbstractSocket::ConnectedState; }));
        return socket;
    }

    // Counts by prefix because the lines go on with details that differ from run to run or are of
    // no interest to the test.
    int LinesStartingWith(const QString& prefix) const
    {
        int count = 0;
        for (const QString& line : DebugLines())
            count += line.startsWith(prefix) ? 1 : 0;
        return count;
    }
};

// The cases share one connection and must run in this order: the second sends an icon number
// outside the table and expects the warning icon that the first one left behind.
TEST_F(GameServer, ShowTipOverTheSocketShowsTheBalloon)
{
    struct Case
    {
        const char* name;
        QString command;
        QString title;
        QString text;
        BalloonFlags flags;
    };
    // Both are longer than the balloon takes: 70 characters against 63 for the title and 300
    // against 255 for the text.
    const QString longTitle = QString(70, QChar(u'题'));
    const QString longText = QString(300, QChar(u'文'));
    const Case cases[] = {
        {"Warning", QStringLiteral("showTip#新消息#好友上线了#2"), QStringLiteral("新消息"),
         QStringLiteral("好友上线了"), BalloonFlags::bfWarning},
        {"IconOutsideTheTableKeepsTheLastOne", QStringLiteral("showTip#Title#Text#5"),
         QStringLiteral("Title"), QStringLiteral("Text"), BalloonFlags::bfWarning},
        {"QuotedWithBlanks", QStringLiteral("showTip#\"a b\"#\"c # d\"#$3"), QStringLiteral("a b"),
         QStringLiteral("c # d"), BalloonFlags::bfError},
        {"CutTo63And255", QStringLiteral("showTip#%1#%2#1").arg(longTitle, longText),
         longTitle.left(63), longText.left(255), BalloonFlags::bfInfo},
    };
    auto client = Connect();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        client->write(Utf16(c.command));
        EXPECT_TRUE(WaitUntil([&] {
            return BalloonTexts().contains(c.title) && BalloonTexts().contains(c.text);
        })) << ::testing::PrintToString(BalloonTexts());
        EXPECT_EQ(m_window->TrayIcon1->BalloonFlags(), c.flags);
    }
    // Only what the balloon shows is cut to 63 characters; the property still holds all 70 of the
    // last case.
    EXPECT_EQ(m_window->TrayIcon1->BalloonTitle(), longTitle) << "the property keeps it whole";
    EXPECT_EQ(client->bytesAvailable(), 0) << "showTip answers nothing";
    EXPECT_EQ(LinesStartingWith(QStringLiteral("TCP连接成功：")), 1);
}

// Title and text are set before the icon field is read, so both keep their new values when that
// field turns out to be no number. The server then closes the client without an answer, and the
// error and the disconnection get one debug line each.
TEST_F(GameServer, AShowTipThatFailsKeepsTheStepsBeforeAndShowsNoBalloon)
{
    // The blank in the title shifts the fields: "Only" is the title, "title" the text and
    // "text", no number, the icon.
    auto client = Connect();
    client->write(Utf16(QStringLiteral("showTip#Only title#text#1")));
    ASSERT_TRUE(WaitUntil([&] { return client->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(WaitUntil([&] { return m_window->TrayIcon1->BalloonHint() == "title"; }));
    EXPECT_EQ(m_window->TrayIcon1->BalloonTitle(), QStringLiteral("Only"));
    EXPECT_EQ(m_window->TrayIcon1->BalloonFlags(), BalloonFlags::bfNone);
    EXPECT_TRUE(BalloonTexts().isEmpty());
    EXPECT_EQ(client->readAll(), QByteArray());
    EXPECT_TRUE(
        WaitUntil([&] { return LinesStartingWith(QStringLiteral("TCPServer异常：")) == 1; }));
    EXPECT_EQ(LinesStartingWith(QStringLiteral("TCP断开连接：")), 1);
}

TEST_F(GameServer, ASecondClientIsClosedWithNoByteAndTheFirstIsServedOn)
{
    auto first = Connect();
    // The first client must hold the place before the second one arrives, or the two could swap
    // roles.
    ASSERT_TRUE(WaitUntil([&] { return LinesStartingWith(QStringLiteral("TCP连接成功：")) == 1; }));
    // The second is accepted and closed at once, maybe before it has seen itself connected.
    QTcpSocket second;
    bool connected = false;
    // The signal is latched in a flag because the connected state may be gone again by the time a
    // poll looks at it.
    QObject::connect(&second, &QTcpSocket::connected, [&] { connected = true; });
    second.connectToHost(QHostAddress::LocalHost, GamePort);
    ASSERT_TRUE(WaitUntil([&] { return connected; }));
    second.write(Utf16(QStringLiteral("check")));
    ASSERT_TRUE(WaitUntil([&] { return second.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(second.readAll(), QByteArray());
    first->write(Utf16(QStringLiteral("check")));
    // "count:1" is 7 bytes long; TCP may deliver them in pieces, so reading starts once all are
    // there.
    EXPECT_TRUE(WaitUntil([&] { return first->bytesAvailable() >= 7; }));
    EXPECT_EQ(first->readAll(), QByteArray("count:1"));
    EXPECT_EQ(LinesStartingWith(QStringLiteral("TCP连接成功：")), 1);
}

// The server is inactive as soon as the call returns, while the client learns of the closing only
// through its own events and has to be awaited.
TEST_F(GameServer, StopLocalServerClosesTheClientAndDeactivates)
{
    auto client = Connect();
    ASSERT_TRUE(WaitUntil([&] { return LinesStartingWith(QStringLiteral("TCP连接成功：")) == 1; }));
    m_window->StopLocalServer();
    EXPECT_FALSE(m_window->IdTCPServer1.Active());
    EXPECT_TRUE(WaitUntil([&] { return client->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(LinesStartingWith(QStringLiteral("TCP断开连接：")), 1);
    // A stop of a stopped server walks an empty list and is done.
    m_window->StopLocalServer();
    EXPECT_FALSE(m_window->IdTCPServer1.Active());
}

TEST_F(GameServer, HidingAndRestoringFollowTheWindowsState)
{
    m_window->HideToTray();
    ASSERT_FALSE(m_window->isVisible());
    ASSERT_TRUE(WaitUntil([] { return !BalloonTexts().isEmpty(); }));
    // A marker: hiding sets the balloon title, so a second HideToTray that did its work again
    // would overwrite it.
    m_window->TrayIcon1->SetBalloonTitle(QStringLiteral("changed"));
    m_window->HideToTray();
    EXPECT_EQ(m_window->TrayIcon1->BalloonTitle(), QStringLiteral("changed"))
        << "a hidden window is left alone";

    m_window->RestoreFromTray();
    EXPECT_TRUE(WaitUntil([&] { return m_window->isVisible() && !m_window->isMinimized(); }));
    EXPECT_FALSE(m_window->isMaximized()) << "a window in normal state stays so";

    // A minimised window comes back maximised, unlike the merely hidden one above, which kept its
    // normal state.
    m_window->showMinimized();
    ASSERT_TRUE(WaitUntil([&] { return m_window->isMinimized(); }));
    m_window->RestoreFromTray();
    EXPECT_TRUE(WaitUntil([&] { return m_window->isMaximized() && !m_window->isMinimized(); }));

    // The size modes place a maximised window too.
    m_window->SetSizeMode(0);
    EXPECT_TRUE(WaitUntil([&] { return m_window->geometry() == QRect(96, 53, 1727, 946); }))
        << ::testing::PrintToString(m_window->geometry());
}

// A balloon asked for while the icon is hidden must not turn up later: once the icon is back and a
// second one is asked for, only the second text is visible.
TEST_F(GameServer, TheBalloonWaitsForTheIcon)
{
    m_window->TrayIcon1->hide();
    m_window->TrayIcon1->SetBalloonTitle(QStringLiteral("hidden"));
    m_window->TrayIcon1->ShowBalloonHint();
    m_window->TrayIcon1->show();
    m_window->TrayIcon1->SetBalloonTitle(QStringLiteral("shown"));
    m_window->TrayIcon1->ShowBalloonHint();
    ASSERT_TRUE(WaitUntil([] { return !BalloonTexts().isEmpty(); }));
    EXPECT_TRUE(BalloonTexts().contains(QStringLiteral("shown")));
    EXPECT_FALSE(BalloonTexts().contains(QStringLiteral("hidden")));
}

// With TipDelayTicks at 2 and an interval of 500 ms, the first tick only counts down to 1; the
// second reaches 0, shows the tip and stops the timer, about one second after the start.
TEST_F(GameServer, Timer1ShowsTheCloseTipAtTheSecondTick)
{
    TForm3 tip;
    Form3 = &tip;
    m_window->SetCloseTipWindow(&tip);
    EXPECT_FALSE(m_window->Timer1->isActive());
    EXPECT_EQ(m_window->Timer1->interval(), 500);
    TipDelayTicks = 2;
    m_window->Timer1->start();
    ASSERT_TRUE(WaitUntil([] { return TipDelayTicks == 1; }));
    EXPECT_FALSE(tip.isVisible());
    EXPECT_TRUE(m_window->Timer1->isActive());
    ASSERT_TRUE(WaitUntil([] { return TipDelayTicks == 0; }));
    EXPECT_TRUE(tip.isVisible());
    EXPECT_FALSE(m_window->Timer1->isActive());
    // Form3 outlasts this test, while tip ends with the scope, so the pointer is cleared first.
    Form3 = nullptr;
}

} // namespace
