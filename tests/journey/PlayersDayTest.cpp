// A player's whole day with the real program under Xvfb: the desktop icon, the launcher with the
// demo portal, a link into the default browser, the game window with its balloon, F5 and F9,
// the way back to the launcher, a second start, and the quit with the close-tip bubble. Each step
// checks what the player (or a local program) can see, and the journey stops at the first step
// that goes wrong. Screenshots of the way are kept in the build tree, under journey/.
#include "journey/PlayersDay.h"

#include "journey/Loopback.h"
#include "journey/ScreenReading.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>

namespace journey {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The desktop, the demo site and the program, each started as a user's session would.
void PlayersDay::StartTheDay()
{
    // The tray's strut takes its part of the screen once the tray has come up. Now and then the
    // session's tray comes up without the window manager's care, and then late or without its
    // strut; the day goes on over the work area that the program finds.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const char* tray = std::getenv("KORVALIN_TRAY");
    const bool trayWithStrut = !tray || std::string(tray) == "trayer";
    if (trayWithStrut && !WaitFor([&] { return ReadWorkArea().height() < screen.height(); }, 10s))
        std::cout << "The tray has no strut yet: the work area is the whole screen\n";

    ASSERT_TRUE(WaitFor([] { return !SomeoneListensOn(kDemoPort); }, 30s))
        << "port " << kDemoPort << " is taken: the demo site cannot be served";
    RestartDesktop();
    ASSERT_TRUE(m_desktop->Started()) << "pcmanfm did not start";
    m_demo = std::make_unique<ChildProcess>(
        std::vector<std::string>{"python3", KORVALIN_SOURCE_DIR "/demo/serve.py", "--port",
                                 std::to_string(kDemoPort), "--log", m_demoLog.string(), "--agents",
                                 m_demoAgents.string()},
        m_environment, ArtefactDir() / "demo.log");
    ASSERT_TRUE(WaitFor([&] { return SomeoneListensOn(kDemoPort); }))
        << "the demo site does not listen";

    m_expectedLauncherPort = FirstFreePortFrom(kFirstLauncherPort);
    m_program = std::make_unique<ChildProcess>(
        std::vector<std::string>{KORVALIN_BINARY_DIR "/bin/korvalin"}, m_environment, m_programLog);
    ASSERT_TRUE(m_program->Started());
    const auto launcher = WaitForWindow([&](const XWindow& w) { return IsLauncher(w); });
    ASSERT_TRUE(launcher) << "no launcher window; " << Scene();
    m_launcher = launcher->geometry;
    // Centred on the screen where that leaves it in the work area; small screens have steps of
    // their own.
    const QRect centred(screen.center() - QRect(QPoint(), kLauncherSize).center(), kLauncherSize);
    if (ReadWorkArea().contains(centred)) {
        EXPECT_EQ(m_launcher, centred) << "the launcher is not centred";
    }

    // The game window has read the work area by the time the launcher shows. It takes 90 % of
    // it by the 32-bit factor, truncated, centred from the screen origin: 1920 x 1052 gives
    // 1727 x 946 at (96, 53).
    // Where the window manager names none (i3), the program's work area is the screen.
    const QRect workArea = ReadWorkArea().isEmpty() ? screen : ReadWorkArea();
    const double scale = 0.9f;
    const int gameWidth = static_cast<int>(workArea.width() * scale);
    const int gameHeight = static_cast<int>(workArea.height() * scale);
    m_expectedGame =
        QRect(static_cast<int>((workArea.width() - gameWidth) * 0.5),
              static_cast<int>((workArea.height() - gameHeight) * 0.5), gameWidth, gameHeight);
}

// Asked early: the launcher's server stops a minute after start-up.
void PlayersDay::AskTheLauncherHowManyAreConnected()
{
    std::optional<std::uint16_t> port;
    ASSERT_TRUE(WaitFor([&] { return (port = ProgramPortFrom(kFirstLauncherPort)).has_value(); }))
        << "the launcher listens on no port from " << kFirstLauncherPort;
    ExpectFirstFreePort(*port, m_expectedLauncherPort);
    m_launcherPort = *port;
    LoopbackClient client;
    ASSERT_TRUE(client.Connect(*port));
    ASSERT_TRUE(client.Send(Utf16Le(u"check")));
    EXPECT_EQ(client.Read(7, 10s).bytes, "count:1");
}

// The program puts its shortcut on the desktop at its first start; at the user's next login the
// desktop draws it where the user once moved it.
void PlayersDay::FindTheShortcutOnTheDesktop()
{
    const auto shortcut = m_desktopFolder / "korvalin.desktop";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(shortcut); })) << "no shortcut on the desktop";
    const std::string entry = ReadFile(shortcut);
    EXPECT_NE(entry.find("Type=Application\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Name=korvalin\n"), std::string::npos) << entry;
    const auto program = fs::canonical(KORVALIN_BINARY_DIR "/bin/korvalin").string();
    EXPECT_NE(entry.find("Exec=\"" + program + "\"\n"), std::string::npos) << entry;

    const QRect item(kIconPosition, kIconItem);
    const auto drawn = NotColour(kDesktopColour);
    ASSERT_TRUE(WaitFor([&] { return Grab().pixelColor(item.bottomRight()) == kDesktopColour; }))
        << "the desktop shows " << Grab().pixelColor(item.bottomRight()).name().toStdString()
        << " where its background should be";
    ASSERT_TRUE(Mask(Grab(), item, drawn).Empty())
        << "something is drawn where the icon goes before the desktop restarts";
    RestartDesktop();
    ASSERT_TRUE(WaitFor([&] { return !Mask(Grab(), item, drawn).Empty(); }))
        << "the desktop draws no icon at " << kIconPosition.x() << "," << kIconPosition.y();
}

void PlayersDay::SeeThePortalThroughTheRedirectPage()
{
    const QRegularExpression redirect(
        "^GET /publish/hot_update/url_redirect/jump7\\.html\\?type=0&ver=\\d{1,5}$");
    const QRegularExpression portal("^GET /portal/index\\.html$");
    ASSERT_TRUE(WaitFor([&] { return CountRequests(portal) > 0; })) << "the portal never loaded";
    const auto requests = DemoRequests();
    auto redirectAt = std::find_if(requests.begin(), requests.end(), [&](const std::string& r) {
        return redirect.match(QString::fromStdString(r)).hasMatch();
    });
    auto portalAt = std::find(requests.begin(), requests.end(), "GET /portal/index.html");
    EXPECT_LT(redirectAt, portalAt) << "the portal was not reached through the redirect page";

    // The portal as it looks once its pictures and its frame are in, and the first server's
    // enter button on it.
    const QRect area = kPortalArea.translated(m_launcher.topLeft());
    ASSERT_TRUE(WaitFor([&] {
        m_firstPortal = Settled(area);
        return TopmostGoldButton(m_firstPortal, kServerList, 40).has_value();
    })) << "the portal shows no server to enter";
    m_enterButton = TopmostGoldButton(m_firstPortal, kServerList, 40)->translated(area.topLeft());
    Keep("01-launcher.png", m_launcher.adjusted(-40, -40, 40, 40));
}

void PlayersDay::OpenTheOfficialSiteInTheDefaultBrowser()
{
    const bool lit = ClickButton(kOfficialSiteButton.translated(m_launcher.topLeft()));
    ASSERT_TRUE(WaitFor([&] { return fs::exists(m_opened); }))
        << "no browser was asked" << Unlit(lit);
    EXPECT_TRUE(QRegularExpression("^http://127\\.0\\.0\\.1:18631/publish/hot_update/url_redirect/"
                                   "jump7\\.html\\?type=1&ver=\\d{1,5}\\n$")
                    .match(QString::fromStdString(ReadFile(m_opened)))
                    .hasMatch())
        << ReadFile(m_opened);
    EXPECT_TRUE(FindWindow([&](const XWindow& w) { return IsLauncher(w); }))
        << "the launcher did not stay";
}

void PlayersDay::StartTheGameFromThePortal()
{
    m_expectedGamePort = FirstFreePortFrom(kFirstGamePort);
    const bool lit = ClickButton(m_enterButton);
    const auto game = WaitForWindow([&](const XWindow& w) { return IsGameWindow(w); });
    ASSERT_TRUE(game) << "no game window of " << m_expectedGame.width() << "x"
                      << m_expectedGame.height() << " at " << m_expectedGame.x() << ","
                      << m_expectedGame.y() << Unlit(lit) << "; " << Scene();
    m_game = *game;
    EXPECT_TRUE(WaitUntilGone([&](const XWindow& w) { return IsLauncher(w); }))
        << "the launcher did not hide";
    EXPECT_TRUE(WaitFor([&] {
        return CountRequests(QRegularExpression("^GET /game/index\\.html\\?server=1$")) > 0;
    })) << "the game page was not fetched";

    // The title bar shows the page's title: its label, in the title font, drawn over the same
    // text drawn here, must cover the same box and nearly the same pixels. The portal's title,
    // of about the same length, reads clearly worse.
    QFont font;
    font.setFamilies({QStringLiteral("Microsoft YaHei UI Light"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans")});
    font.setPixelSize(17);
    font.setBold(true);
    const QColor ink(0xA0, 0xA0, 0xA0);
    const auto isInk = NearColour(ink, 40);
    const QRect label(m_game.geometry.topLeft() + QPoint(kFrameMargin, kFrameMargin) + kTitleLabel,
                      QSize(600, 23));
    auto expected = [&](const QString& text) {
        const QImage drawn = DrawText(text, font, ink, Qt::black);
        return Mask(drawn, drawn.rect(), isInk);
    };
    auto reads = [&](const Mask& text) {
        const Mask shown(Grab(), label, isInk);
        const QSize difference = shown.Box().size() - text.Box().size();
        return std::abs(difference.width()) <= 1 && std::abs(difference.height()) <= 1 &&
               shown.Likeness(text) > 0.9;
    };
    EXPECT_TRUE(WaitFor([&] { return reads(expected(kGameTitle)); }))
        << "the title bar does not read \"" << kGameTitle.toStdString() << "\"; its text is "
        << Mask(Grab(), label, isInk).Box().width() << " pixels wide, \""
        << kGameTitle.toStdString() << "\" " << expected(kGameTitle).Box().width() << ", likeness "
        << Mask(Grab(), label, isInk).Likeness(expected(kGameTitle));
    EXPECT_FALSE(reads(expected(kPortalTitle)));
}

// The road of a page's plug-in: the policy request, then a balloon through the game window's
// one-connection service.
void PlayersDay::LetTheGamePageShowABalloon()
{
    std::optional<std::uint16_t> port;
    ASSERT_TRUE(WaitFor([&] { return (port = ProgramPortFrom(kFirstGamePort)).has_value(); }))
        << "the game window listens on no port from " << kFirstGamePort;
    m_gamePort = *port;
    ExpectFirstFreePort(m_gamePort, m_expectedGamePort);

    LoopbackClient policy;
    ASSERT_TRUE(policy.Connect(m_gamePort));
    ASSERT_TRUE(policy.Send(std::string("<policy-file-request/>") + '\0'));
    const auto reply = policy.ReadUntilClosed(10s);
    EXPECT_TRUE(reply.closed);
    EXPECT_EQ(reply.bytes, "<?xml version=\"1.0\" ?> <cross-domain-policy> <allow-access-from "
                           "domain=\"*\" to-ports=\"*\"/> </cross-domain-policy>");

    // The closed policy connection may still hold the one place for a moment; a connection
    // beyond it is closed at once without a byte, and the plug-in tries again.
    LoopbackClient plugin;
    ASSERT_TRUE(WaitFor([&] {
        return plugin.Connect(m_gamePort) && plugin.Send(Utf16Le(u"check")) &&
               plugin.Read(7, 2s).bytes == "count:1";
    })) << "the game window does not serve a second connection";

    const auto before = Windows();
    auto isNew = [&](const XWindow& w) {
        return std::none_of(before.begin(), before.end(),
                            [&](const XWindow& b) { return b.id == w.id; });
    };
    ASSERT_TRUE(plugin.Send(Utf16Le(u"showTip#星辰试炼#欢迎来到一区#1")));
    const auto balloon = WaitForWindow([&](const XWindow& w) { return isNew(w); });
    ASSERT_TRUE(balloon) << "no balloon appeared; " << Scene();
    const auto tray = FindWindow([&](const XWindow& w) { return IsTrayIcon(w); });
    ASSERT_TRUE(tray) << "the game window shows no notification-area icon";
    EXPECT_LT((balloon->geometry.center() - tray->geometry.center()).manhattanLength(), 600)
        << "the balloon is not beside the notification-area icon";
    Keep("02-balloon.png", balloon->geometry.united(tray->geometry).adjusted(-40, -40, 40, 40));
}

void PlayersDay::ReloadWithF5()
{
    const QRegularExpression gamePage("^GET /game/index\\.html\\?server=1$");
    const auto fetched = CountRequests(gamePage);
    // The player clicks into the game first, which starts it, so that the keys go to it.
    const QRect page = m_game.geometry.adjusted(kFrameMargin, kFrameMargin + kTitleBarHeight,
                                                -kFrameMargin, -kFrameMargin);
    const QImage waiting = Grab().copy(page);
    m_x->Click(m_game.geometry.center());
    WaitFor([&] { return Grab().copy(page) != waiting; }, 5s);
    Keep("03-game-window.png", m_game.geometry);
    ASSERT_TRUE(PressKeyIn(m_game.id, "F5")) << "the game window is not active";
    EXPECT_TRUE(WaitFor([&] { return CountRequests(gamePage) > fetched; }))
        << "F5 did not fetch the game page again";
}

void PlayersDay::HideWithF9AndComeBackFromTheTray()
{
    const auto before = Windows();
    ASSERT_TRUE(PressKeyIn(m_game.id, "F9")) << "the game window is not active";
    ASSERT_TRUE(WaitUntilGone([&](const XWindow& w) { return IsGameWindow(w); }))
        << "F9 did not hide the game window";
    // The balloon that says how to bring the game back.
    EXPECT_TRUE(WaitForWindow([&](const XWindow& w) {
        return !IsTrayIcon(w) && std::none_of(before.begin(), before.end(),
                                              [&](const XWindow& b) { return b.id == w.id; });
    })) << "hiding showed no balloon; "
        << Scene();
    const auto tray = FindWindow([&](const XWindow& w) { return IsTrayIcon(w); });
    ASSERT_TRUE(tray) << "no notification-area icon to come back from";
    m_x->DoubleClick(tray->geometry.center());
    EXPECT_TRUE(WaitForWindow([&](const XWindow& w) { return IsGameWindow(w); }))
        << "a double click on the notification-area icon did not bring the game window back";
}

void PlayersDay::ChangeServer()
{
    const QRegularExpression redirect(
        "^GET /publish/hot_update/url_redirect/jump7\\.html\\?type=0&ver=\\d{1,5}$");
    const auto portalLoads = CountRequests(redirect);
    const bool lit = ClickButton(OnGameWindow(QRect(70, 22, 56, 20))); // GraphicButton6
    ASSERT_TRUE(WaitUntilGone([&](const XWindow& w) { return IsGameWindow(w); }))
        << "the game window did not hide" << Unlit(lit);
    ASSERT_TRUE(WaitForWindow([&](const XWindow& w) { return IsLauncher(w); }))
        << "the launcher did not come back; " << Scene();
    EXPECT_FALSE(FindWindow([&](const XWindow& w) { return IsTrayIcon(w); }))
        << "the notification-area icon stayed";
    EXPECT_TRUE(WaitFor([&] { return CountRequests(redirect) > portalLoads; }))
        << "the portal was not loaded anew through the redirect page";
    // The portal again, as the player saw it the first time.
    const QRect area = kPortalArea.translated(m_launcher.topLeft());
    double sameness = 0;
    EXPECT_TRUE(WaitFor([&] { return (sameness = Sameness(Settled(area), m_firstPortal)) > 0.99; }))
        << "the launcher does not show the portal again: " << sameness * 100
        << " % of it as the first time";
}

void PlayersDay::StartTheGameAgain()
{
    const bool lit = ClickButton(m_enterButton);
    const auto game = WaitForWindow([&](const XWindow& w) { return IsGameWindow(w); });
    ASSERT_TRUE(game) << "the game window did not open again" << Unlit(lit) << "; " << Scene();
    m_game = *game;
    EXPECT_TRUE(WaitUntilGone([&](const XWindow& w) { return IsLauncher(w); }))
        << "the launcher did not hide";
    EXPECT_TRUE(WaitForWindow([&](const XWindow& w) { return IsTrayIcon(w); }))
        << "the notification-area icon did not come back";
}

void PlayersDay::QuitWithTheCrossAndConfirm()
{
    const bool lit = ClickButton(OnGameWindow(QRect(380, 2, 32, 27))); // GraphicButton1
    const auto box =
        WaitForWindow([&](const XWindow& w) { return w.name.rfind(kQuitBoxTitle, 0) == 0; });
    ASSERT_TRUE(box) << "no confirmation box" << Unlit(lit) << "; " << Scene();
    // Yes is the box's first and default button.
    ASSERT_TRUE(PressKeyIn(box->id, "Return")) << "the confirmation box is not active";
    m_confirmedAt = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitUntilGone([&](const XWindow& w) { return w.id == box->id; }))
        << "the confirmation box stayed";
    EXPECT_TRUE(WaitUntilGone([&](const XWindow& w) { return IsGameWindow(w); }))
        << "the game window did not hide";
}

void PlayersDay::SeeTheBubbleBesideTheDesktopIcon()
{
    // A window manager without the mode (fluxbox) leaves the windows where they are.
    if (m_x->RootProperty("_NET_SUPPORTED").value_or("").find("_NET_SHOWING_DESKTOP") !=
        std::string::npos) {
        EXPECT_TRUE(WaitFor([&] { return m_x->RootProperty("_NET_SHOWING_DESKTOP") == "1"; }))
            << "the desktop was not shown; " << Scene();
    }
    const QRect expected(kIconPosition + QPoint(kAnchorOffset, kAnchorOffset), kTipSize);
    const auto tip = WaitForWindow([&](const XWindow& w) { return w.geometry.size() == kTipSize; });
    ASSERT_TRUE(tip) << "no close-tip bubble; " << Scene();
    EXPECT_EQ(tip->geometry, expected) << "the bubble is not beside the desktop icon";

    // The count-down, read off the bubble until the program ends. Each number stands for a
    // second only, so nothing slower than a grab comes between two readings: the screen kept
    // is the first one read, written once the program has ended.
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    const QColor lime(0x00, 0xFF, 0x00);
    const QRect digit = kCountdownLabel.adjusted(-3, -3, 3, 3).translated(tip->geometry.topLeft());
    std::vector<int> seen;
    QImage first;
    WaitFor(
        [&] {
            const QImage screen = Grab();
            const auto read = ReadDigit(screen, digit, font, lime, NearColour(lime, 80));
            if (read && (seen.empty() || seen.back() != *read))
                seen.push_back(*read);
            if (read && first.isNull())
                first = screen;
            return m_program->ExitCode().has_value();
        },
        15s);
    if (!first.isNull())
        Keep("04-close-tip.png",
             tip->geometry.united(QRect(kIconPosition, kIconItem)).adjusted(-24, -24, 24, 24),
             first);
    // The bubble may show its laid-out 5 for a moment before the first tick.
    if (!seen.empty() && seen.front() == 5)
        seen.erase(seen.begin());
    EXPECT_EQ(seen, (std::vector<int>{7, 6, 5, 4, 3, 2, 1}));
}

void PlayersDay::EndAfterTheCountDown()
{
    const auto code = m_program->WaitForExit(15s);
    const auto after = std::chrono::steady_clock::now() - m_confirmedAt;
    ASSERT_TRUE(code) << "the program did not end";
    EXPECT_EQ(*code, 0);
    EXPECT_GT(after, 7s) << "ended before the count-down";
    EXPECT_LT(after, 10s) << "ended long after the count-down";
    EXPECT_FALSE(SomeoneListensOn(m_gamePort));
    EXPECT_FALSE(SomeoneListensOn(m_launcherPort));
}

} // namespace journey

namespace {

using journey::PlayersDay;

TEST_F(PlayersDay, FromTheDesktopIconToTheCloseTip)
{
    PlayTheDay();
}

} // namespace
