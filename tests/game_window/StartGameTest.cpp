/*
 * Drives the game window through game starts and checks what follows: the page opened, the tray
 * icon, the TCP server, the size mode, the title and the fate of links to another host. A test
 * registers a page with Serve or ServeRecordingPage, builds its address with At, and then starts
 * the game, mostly through StartAndWait. Page loads, placement by the window system and xdotool's
 * input arrive in their own time, so such results are awaited with WaitUntil, and the plain checks
 * after a wait rely on what it established.
 */
#include "GameWindowFixture.h"
#include "controls/TGraphicBtn.h"
#include "game_window/TTrayIcon.h"
#include "platform/browser/TWebBrowser.h"
#include "state/ProcessState.h"

#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QTcpSocket>
#include <QWindow>

namespace {

// Makes a real connection over the loopback address, so a true result shows that the port accepts,
// beyond what Active() reports. A refusal or two seconds without a connection gives false. The
// socket goes with the scope, so the single connection the server allows is not kept.
bool Listening(std::uint16_t port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(2000);
}

// The label's text before any game's page has completed. Comparing with it tells an untouched
// title from one emptied by a page without a title.
const QString kSevenSpaces = QStringLiteral("       ");

TEST_F(GameWindowTest, StartGameOpensTheGameShowsTheIconAndStartsTheServer)
{
    ServeRecordingPage("/game.html");
    const QString address = At(QStringLiteral("/game.html?server=1"));
    // These three states are checked first so that the opposite states below can only come from
    // the start.
    ASSERT_FALSE(m_window->GameLoaded());
    ASSERT_FALSE(m_window->TrayIcon1->isVisible());
    ASSERT_FALSE(m_window->IdTCPServer1.Active());

    ASSERT_TRUE(StartAndWait(address));
    EXPECT_TRUE(m_window->GameLoaded());
    EXPECT_EQ(m_window->WebBrowser1->LocationURL(), address);
    // Requests are counted by path alone: the address carries a query, yet it counts under
    // /game.html.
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

// The portal the window is paired with starts games here: shown, the game's page opened and the
// desktop icon's name taken.
TEST_F(GameWindowTest, ThePairedPortalOpensGamesInThisWindow)
{
    ServeRecordingPage("/game.html");
    const QString address = At(QStringLiteral("/game.html?server=1"));
    ASSERT_EQ(m_portal.gameWindow, static_cast<GameWindow*>(m_window.get()));
    ASSERT_FALSE(m_window->isVisible());

    // The call goes through the pointer the portal holds, as a start from there would. The
    // window's own state is checked as soon as it returns, while the page's request arrives later
    // and has to be awaited.
    m_portal.gameWindow->OpenGame(address, QStringLiteral("korvalin"));
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_TRUE(m_window->GameLoaded());
    EXPECT_EQ(m_window->ShortcutName, QStringLiteral("korvalin"));
    EXPECT_TRUE(m_window->IdTCPServer1.Active());
    EXPECT_TRUE(WaitUntil([&] { return m_http->Count("/game.html") == 1; }));
}

TEST_F(GameWindowTest, StartGameTakesTheMessageFilterBeforeThePageLoads)
{
    // Held back, the page never completes: the filter is in place from the call on.
    ServeRecordingPage("/held.html");
    // The hold has to be in place before StartGame, or the page could complete before the key is
    // sent and the test would show nothing about the order.
    m_http->Hold("/held.html");
    m_window->show();
    m_window->StartGame(At(QStringLiteral("/held.html")));
    // A key from xdotool goes to the active window, so F9 must not be sent earlier. The request
    // seen next shows that the navigation has begun while its answer is still held back.
    ASSERT_TRUE(WaitUntil([&] { return m_window->isActiveWindow(); }));
    ASSERT_TRUE(WaitUntil([&] { return m_http->Count("/held.html") == 1; }));
    Xdo({QStringLiteral("key"), QStringLiteral("F9")});
    EXPECT_TRUE(WaitUntil([&] { return !m_window->isVisible(); })) << "F9 hides the window";
    m_http->Release("/held.html");
}

// The query added to the game's address, and whether the window should then fill the work area.
struct SizeModeCase
{
    const char* name;
    const char* query;
    bool fullWorkArea;
};

// Together the cases describe a case-sensitive search for "windowsize=max" anywhere in the
// address, not a parsed query: "oldwindowsize=maximum" contains it and counts, as does a fragment,
// while "windowSize" and "MAX" do not.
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
    // One window runs through the whole table, so from the second case to the sixth each start has
    // to switch the mode, in both directions, and not merely keep it.
    for (const auto& c : kSizeModeCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(StartAndWait(At(QStringLiteral("/game.html")) + QString::fromUtf8(c.query)));
        EXPECT_EQ(m_window->FullWorkArea(), c.fullWorkArea);
        // The smaller bounds are centred in the work area, with halves dropped: (1920 - 1727) / 2
        // gives 96 and (1052 - 946) / 2 gives 53.
        const QRect expected = c.fullWorkArea ? QRect(0, 0, 1920, 1052) : QRect(96, 53, 1727, 946);
        EXPECT_TRUE(WaitUntil([&] { return m_window->geometry() == expected; }))
            << "placed at " << ::testing::PrintToString(m_window->geometry());
    }
}

TEST_F(GameWindowTest, DocumentCompleteShowsThePageTitleAndTakesTheBodyBorderAway)
{
    // The script sets the border as an inline style on the body, with a colour and a line style
    // beside the width, so that the checks can tell removing the width from removing the whole
    // style.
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
    // A plain navigation, without StartGame: once a game is loaded, the completion of another page
    // is enough to rewrite the label.
    m_window->WebBrowser1->Navigate(untitled);
    ASSERT_TRUE(WaitUntil([&] { return Completed(untitled) == 1; }));
    EXPECT_EQ(m_window->Label1->text(), QString());
}

// A title length and a window width that together make the title run on beneath the buttons'
// panel.
struct LongTitleCase
{
    const char* name;
    int characters;
    int windowWidth; // 0: as the window opens on this screen
};

// However long the page's title, the buttons' panel lies above it: every button is the widget
// under its own centre, and a real click on 刷新(F5) reloads instead of dragging the window.
TEST_F(GameWindowTest, TheTitleNeverCoversTheButtonsPanel)
{
    const LongTitleCase cases[] = {
        {"LongTitle", 160, 0},
        // 90 per cent of a 1366-pixel-wide work area.
        {"SmallScreen", 55, 1229},
    };
    // Kept in the order of the buttons' numbers, since the failure message below derives the
    // number from the index.
    TGraphicButton* const buttons[] = {m_window->GraphicButton1, m_window->GraphicButton2,
                                       m_window->GraphicButton3, m_window->GraphicButton4,
                                       m_window->GraphicButton5, m_window->GraphicButton6};
    for (const LongTitleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString title = QString(c.characters, QChar(u'星'));
        // Each case has a path of its own, so the completions counted for one address never
        // include those of the other case.
        const QByteArray path = QByteArray("/") + c.name + ".html";
        ServeRecordingPage(path, title);
        const QString address = At(QString::fromLatin1(path));
        ASSERT_TRUE(StartAndWait(address));
        if (c.windowWidth)
            m_window->resize(c.windowWidth, m_window->height());
        // QRect::right() is x + width - 1, hence the - 1 for a panel flush with the right edge of
        // Panel1. Waiting for this also lets the layout catch up with the resize before any
        // positions are read.
        ASSERT_TRUE(WaitUntil(
            [&] { return m_window->Panel3->geometry().right() == m_window->Panel1->width() - 1; }));
        ASSERT_EQ(m_window->Label1->text(), title);
        // Without this overlap the checks below would pass for a title too short to meet the
        // panel.
        ASSERT_GT(m_window->Label1->geometry().right(), m_window->Panel3->x())
            << "the title reaches under the panel";
        for (std::size_t i = 0; i < std::size(buttons); ++i) {
            // childAt returns the topmost widget at a point, so a label lying above the panel
            // would be returned in the button's place.
            const QPoint centre = buttons[i]->mapTo(m_window.get(), buttons[i]->rect().center());
            EXPECT_EQ(m_window->childAt(centre), buttons[i]) << "GraphicButton" << i + 1;
        }
        const QRect before = m_window->geometry();
        // The page has already completed, so the reload shows only as a count higher than this
        // one.
        const int completed = Completed(address);
        const QPoint refresh = ScreenPoint(*m_window->GraphicButton5, {40, 10});
        Xdo({QStringLiteral("mousemove"), QString::number(refresh.x()),
             QString::number(refresh.y()), QStringLiteral("click"), QStringLiteral("1")});
        EXPECT_TRUE(WaitUntil([&] { return Completed(address) > completed; })) << "reloaded";
        EXPECT_EQ(m_window->geometry(), before);
    }
}

// The title is shown as it reads, markup and all.
TEST_F(GameWindowTest, TheTitleIsPlainText)
{
    // Taken as rich text, this would show only the word Big, as a heading: narrower than the
    // markup's characters and taller than one line, which the two bounds below rule out.
    const QString markup = QStringLiteral("<h1><i>Big</i></h1>");
    ServeRecordingPage("/markup.html", markup);
    ASSERT_TRUE(StartAndWait(At(QStringLiteral("/markup.html"))));
    EXPECT_EQ(m_window->Label1->text(), markup);
    // Drawn as text, the label is as wide as the markup's characters and one line high.
    const QFontMetrics metrics(m_window->Label1->font());
    EXPECT_GE(m_window->Label1->width(), metrics.horizontalAdvance(markup));
    EXPECT_LE(m_window->Label1->height(), metrics.height() + 2);
}

// A page that renames itself and then completes a frame: the title bar follows.
TEST_F(GameWindowTest, TheTitleIsReadAgainAtEveryCompletion)
{
    Serve("/frame.html", QStringLiteral("<title>Frame</title>"), QStringLiteral("<p>frame</p>"));
    const QString frame = At(QStringLiteral("/frame.html"));
    // The zero timer fires after the load event has been handled, so the page's own completion
    // still finds Before. Only then does the title change and the frame get added, whose
    // completion gives the next occasion to read it.
    Serve("/renamed.html", QStringLiteral("<title>Before</title>"),
          QStringLiteral("<script>addEventListener('load', () => setTimeout(() => {"
                         "document.title = 'After';"
                         "const f = document.createElement('iframe'); f.src = '%1';"
                         "document.body.appendChild(f); }, 0));</script>")
              .arg(frame));
    ASSERT_TRUE(StartAndWait(At(QStringLiteral("/renamed.html"))));
    EXPECT_EQ(m_window->Label1->text(), QStringLiteral("Before"));
    // The completion awaited is the frame's, but the title expected is the outer page's After, not
    // the frame's own title.
    ASSERT_TRUE(WaitUntil([&] { return Completed(frame) == 1; }));
    EXPECT_EQ(m_window->Label1->text(), QStringLiteral("After"));
    EXPECT_EQ(m_window->Label1->size(), m_window->Label1->sizeHint());
}

TEST_F(GameWindowTest, TheBlankTitleIsSizedToItsTextAsTheWindowShows)
{
    ASSERT_EQ(m_window->Label1->text(), kSevenSpaces);
    m_window->show();
    // No wait here: the size has to be right by the time show() returns.
    EXPECT_EQ(m_window->Label1->size(), m_window->Label1->sizeHint());
    EXPECT_EQ(m_window->Label1->pos(), QPoint(151, 15));
}

TEST_F(GameWindowTest, DocumentCompleteBeforeAnyGameChangesNothing)
{
    Serve("/page.html", QStringLiteral("<title>Portal</title>"),
          QStringLiteral("<script>document.body.style.borderWidth = '6px';</script>"));
    const QString address = At(QStringLiteral("/page.html"));
    m_window->show();
    // The page is opened directly in the browser, so it completes with no game started, and both
    // the label and the page's border must stay as they were.
    m_window->WebBrowser1->Navigate(address);
    ASSERT_TRUE(WaitUntil([&] { return Completed(address) == 1; }));
    EXPECT_EQ(m_window->Label1->text(), kSevenSpaces);
    EXPECT_EQ(Evaluate(QStringLiteral("document.body.style.borderWidth")).toString(),
              QStringLiteral("6px"));
}

// The game's links to other hosts (a payment page, say) open in the player's default browser,
// never in the game window; the game page going there by itself is refused.
TEST_F(GameWindowTest, APageOfAnotherHostOpensInTheDefaultBrowserOnlyWhenClickedFor)
{
    const QString elsewhere = m_http->OtherOriginAddress(QStringLiteral("/pay.html"));
    // The link is stretched over the whole page, so a click at the browser's centre hits it
    // wherever its text is laid out.
    Serve("/game.html", {},
          QStringLiteral("<a href=\"%1\" style=\"position:fixed;inset:0\">pay</a>")
              .arg(elsewhere.toHtmlEscaped()));
    ASSERT_TRUE(StartAndWait(At(QStringLiteral("/game.html"))));
    ASSERT_TRUE(WaitUntil([&] { return m_window->windowHandle()->isExposed(); }));
    const QPoint center =
        ScreenPoint(*m_window->WebBrowser1, m_window->WebBrowser1->rect().center());
    Xdo({QStringLiteral("mousemove"), QString::number(center.x()), QString::number(center.y()),
         QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(WaitUntil([&] { return !m_services->openedAddresses.empty(); }));
    EXPECT_EQ(m_services->openedAddresses, std::vector<std::u16string>{elsewhere.toStdU16String()});

    const QString away = m_http->OtherOriginAddress(QStringLiteral("/away.html"));
    // The script changes the location with no link clicked. The trailing 0 makes the script's
    // result a plain number.
    Evaluate(QStringLiteral("location.href = '%1'; 0").arg(away));
    EXPECT_TRUE(WaitUntil([&] {
        return DebugLines().contains(QStringLiteral("Navigation refused：") + away);
    })) << DebugLines().join(", ").toStdString();
    // Neither page was ever requested: the clicked link went to the services, and the script's
    // navigation was stopped before it reached the server.
    EXPECT_EQ(m_http->Count("/pay.html"), 0);
    EXPECT_EQ(m_http->Count("/away.html"), 0);
    EXPECT_EQ(m_window->WebBrowser1->LocationURL(), At(QStringLiteral("/game.html")));
    // Still the one address from the click: a refused navigation is not passed on to the default
    // browser.
    EXPECT_EQ(m_services->openedAddresses.size(), 1u);
}

} // namespace
