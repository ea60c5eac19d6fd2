// The program's desktop-specific steps on the desktops the default session does not stand for:
// a StatusNotifier tray, no tray at all, a window manager without show-desktop. Each test runs
// in a session of its own (scripts/xsession.sh with KORVALIN_WM and KORVALIN_TRAY), with the real
// program driven by real input as in the player's day.
#include "journey/PlayersDay.h"
#include "support/Loopback.h"
#include "support/Utf16Le.h"
#include "support/Wait.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <xcb/xcb.h>

namespace journey {
namespace {

using namespace std::chrono_literals;
using testkit::LoopbackClient;

class OtherDesktops : public PlayersDay
{
protected:
    using Step = std::function<void()>;

    // Runs the steps in order and stops after the first one that fails.
    void Play(std::initializer_list<std::pair<const char*, Step>> steps)
    {
        for (const auto& [name, step] : steps) {
            SCOPED_TRACE(name);
            step();
            if (HasFatalFailure() || HasFailure()) {
                ADD_FAILURE() << "the day stopped at: " << name;
                return;
            }
        }
    }

    void StartTheGame()
    {
        StartTheDay();
        if (!HasFailure())
            SeeThePortalThroughTheRedirectPage();
        if (!HasFailure())
            StartTheGameFromThePortal();
    }

    // The tray's own window for the program's item, where the player clicks.
    std::optional<QRect> StatusNotifierItem() const
    {
        auto result = testkit::Run({"xdotool", "search", "--onlyvisible", "--name",
                                    "^StatusNotifierItem ", "getwindowgeometry", "--shell", "%1"},
                                   m_environment);
        if (result.exitCode != 0)
            return std::nullopt;
        std::map<std::string, int> values;
        std::istringstream lines(result.output);
        for (std::string line; std::getline(lines, line);)
            if (auto equals = line.find('='); equals != std::string::npos)
                values[line.substr(0, equals)] = std::stoi(line.substr(equals + 1));
        return QRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
    }

    void HideWithF9AndComeBackWithASingleClickOnTheItem()
    {
        std::optional<QRect> item;
        ASSERT_TRUE(WaitFor([&] { return (item = StatusNotifierItem()).has_value(); }))
            << "the program's icon never reached the StatusNotifier tray";
        ASSERT_TRUE(PressKeyIn(m_game.id, "F9")) << "the game window is not active";
        ASSERT_TRUE(WaitUntilGone([&](const XWindow& w) { return IsGameWindow(w); }))
            << "F9 did not hide the game window";
        m_x->SaveScreenshot(ArtefactDir() / "01-hidden-to-the-tray.png");
        // The balloon goes to the desktop's notification service, and tells of the single click
        // and of the screen's edge the tray's panel takes.
        const std::string notifications = std::getenv("KORVALIN_SNI_NOTIFICATIONS");
        const std::string shown = "游戏已经最小化 | 恢复请单击屏幕下方的游戏图标。\n";
        EXPECT_TRUE(WaitFor([&] { return ReadFile(notifications) == shown; }))
            << "the notifications: " << ReadFile(notifications);
        m_x->Click(item->center());
        EXPECT_TRUE(WaitForWindow([&](const XWindow& w) { return IsGameWindow(w); }))
            << "a single click on the StatusNotifier item did not bring the game back";
        // Withdrawn, so that it stands over none of the game window's buttons.
        EXPECT_TRUE(WaitFor([&] {
            return ReadFile(notifications) == shown + "closed | 游戏已经最小化\n";
        })) << "the notifications: "
            << ReadFile(notifications);
        ASSERT_TRUE(PressKeyIn(m_game.id, "F5")) << "the restored game does not have the keys";
    }

    // A page's balloon that comes while the game is hidden takes the place of the hidden
    // game's one, and goes with the game's return as that one would.
    void ShowAPagesBalloonWhileHiddenAndSeeItGoWithTheGame()
    {
        std::optional<std::uint16_t> port;
        ASSERT_TRUE(WaitFor([&] { return (port = ProgramPortFrom(kFirstGamePort)).has_value(); }))
            << "the game window listens on no port from " << kFirstGamePort;
        const std::string notifications = std::getenv("KORVALIN_SNI_NOTIFICATIONS");
        const std::string before = ReadFile(notifications);
        ASSERT_TRUE(PressKeyIn(m_game.id, "F9")) << "the game window is not active";
        ASSERT_TRUE(WaitUntilGone([&](const XWindow& w) { return IsGameWindow(w); }))
            << "F9 did not hide the game window";
        const std::string hidden = before + "游戏已经最小化 | 恢复请单击屏幕下方的游戏图标。\n";
        ASSERT_TRUE(WaitFor([&] { return ReadFile(notifications) == hidden; }))
            << "the notifications: " << ReadFile(notifications);
        LoopbackClient plugin;
        ASSERT_TRUE(WaitFor([&] {
            return plugin.Connect(*port) && plugin.Send(Utf16Le(u"check")) &&
                   plugin.Read(7, 2s).bytes == "count:1";
        })) << "the game window does not serve a connection";
        ASSERT_TRUE(plugin.Send(Utf16Le(u"showTip#星辰#欢迎回来#1")));
        const std::string tip = hidden + "星辰 | 欢迎回来\n";
        ASSERT_TRUE(WaitFor([&] { return ReadFile(notifications) == tip; }))
            << "the notifications: " << ReadFile(notifications);
        const auto item = StatusNotifierItem();
        ASSERT_TRUE(item) << "the program's item left the tray";
        m_x->Click(item->center());
        EXPECT_TRUE(WaitForWindow([&](const XWindow& w) { return IsGameWindow(w); }))
            << "a single click on the StatusNotifier item did not bring the game back";
        EXPECT_TRUE(WaitFor([&] { return ReadFile(notifications) == tip + "closed | 星辰\n"; }))
            << "the notifications: " << ReadFile(notifications);
    }

    // A page's balloon full of markup: the notification service gets a title and a body that
    // read as that text, not as a link, a picture and bold type.
    void ShowABalloonOfMarkupThroughTheNotificationService()
    {
        std::optional<std::uint16_t> port;
        ASSERT_TRUE(WaitFor([&] { return (port = ProgramPortFrom(kFirstGamePort)).has_value(); }))
            << "the game window listens on no port from " << kFirstGamePort;
        const std::string notifications = std::getenv("KORVALIN_SNI_NOTIFICATIONS");
        const std::string before = ReadFile(notifications);
        LoopbackClient plugin;
        ASSERT_TRUE(WaitFor([&] {
            return plugin.Connect(*port) && plugin.Send(Utf16Le(u"check")) &&
                   plugin.ReadAtLeast(7, 2s).bytes == "count:1";
        })) << "the game window does not serve a connection";
        // Quoted fields, since blanks separate fields; a doubled quote stands for one.
        ASSERT_TRUE(
            plugin.Send(Utf16Le(u"showTip#\"<b>星辰</b> & <i>试炼</i>\"#"
                                u"\"<a href=\"\"http://x.test/\"\">领取</a>"
                                u"<img src=\"\"file:///etc/hostname\"\"> & <b>奖励</b>\"#1")));
        const std::string expected =
            "＜b＞星辰＜/b＞ ＆ ＜i＞试炼＜/i＞ | &lt;a href=\"http://x.test/\"&gt;"
            "领取&lt;/a&gt;&lt;img src=\"file:///etc/hostname\"&gt; &amp; "
            "&lt;b&gt;奖励&lt;/b&gt;\n";
        EXPECT_TRUE(WaitFor([&] { return ReadFile(notifications) == before + expected; }))
            << "the notifications: " << ReadFile(notifications);
    }

    // The game's reports to its server of what became of its notifications.
    std::size_t Reports(const std::string& query) const
    {
        return CountRequests(QRegularExpression(
            QStringLiteral("^GET /game/report\\?%1$")
                .arg(QRegularExpression::escape(QString::fromStdString(query)))));
    }

    // The player's first click into a game page starts the game and asks for the notification
    // permission, which the game's host gets at once and without a prompt; PageUp takes the game
    // on to level 2, which it announces in a notification.
    void ReachTheNextLevelOnceThePermissionIsAsked()
    {
        const std::size_t asked = Reports("permission=granted");
        // A click that lands while the page still loads is lost: the player clicks again.
        auto lastClick = std::chrono::steady_clock::now() - 1h;
        ASSERT_TRUE(WaitFor([&] {
            if (std::chrono::steady_clock::now() - lastClick > 3s) {
                m_x->Click(m_game.geometry.center());
                lastClick = std::chrono::steady_clock::now();
            }
            return Reports("permission=granted") > asked;
        })) << "the game page was not granted the permission; "
            << CountRequests(QRegularExpression("^GET /game/report")) << " reports";
        ASSERT_TRUE(PressKeyIn(m_game.id, "Prior")) << "the game window is not active";
        ASSERT_TRUE(WaitFor([&] { return Reports("notification=show&level=2") > 0; }))
            << "the game page's notification was not shown";
    }

    // The portal's script and its server both see that it runs inside the program.
    void SeeTheProductTokenInThePortal()
    {
        const std::string token = " Korvalin/" KORVALIN_VERSION "\n";
        const std::string agents = ReadFile(m_demoAgents);
        const auto portal = agents.find("/portal/index.html ");
        ASSERT_NE(portal, std::string::npos) << agents;
        const auto end = agents.find('\n', portal);
        EXPECT_EQ(agents.substr(end + 1 - token.size(), token.size()), token)
            << agents.substr(portal, end - portal);
        // The portal fetches the client's badge for its line "in the client" only when its
        // script found the token in navigator.userAgent.
        EXPECT_TRUE(WaitFor([&] {
            return CountRequests(QRegularExpression("^GET /static/client.svg$"));
        })) << "the portal did not find the product token in its user agent";
    }

    // The notification is Qt's balloon beside the X tray's icon. The player minimises the game
    // and clicks the balloon: the game comes forward with the keys, and its page sees the
    // notification's click and then its close.
    void ClickTheNotificationsBalloonForTheMinimisedGame()
    {
        const auto before = Windows();
        ASSERT_NO_FATAL_FAILURE(ReachTheNextLevelOnceThePermissionIsAsked());
        const auto balloon = WaitForWindow([&](const XWindow& w) {
            return !IsTrayIcon(w) && !IsGameWindow(w) &&
                   std::none_of(before.begin(), before.end(),
                                [&](const XWindow& b) { return b.id == w.id; });
        });
        ASSERT_TRUE(balloon) << "the notification showed no balloon; " << Scene();
        m_x->SaveScreenshot(ArtefactDir() / "02-notification-balloon.png");
        journey::Run({"xdotool", "windowminimize", std::to_string(m_game.id)}, m_environment);
        ASSERT_TRUE(WaitUntilGone([&](const XWindow& w) { return IsGameWindow(w); }))
            << "the game window was not minimised";
        ASSERT_EQ(Reports("notification=close&level=2"), 0u)
            << "the balloon was gone before the click";
        m_x->Click(balloon->geometry.center());
        EXPECT_TRUE(WaitForWindow([&](const XWindow& w) { return IsGameWindow(w); }))
            << "the balloon's click did not bring the game forward; " << Scene();
        EXPECT_TRUE(WaitFor([&] { return Reports("notification=click&level=2") == 1; }))
            << "the page saw no click";
        EXPECT_TRUE(WaitFor([&] { return Reports("notification=close&level=2") == 1; }))
            << "the page saw no close";
        ASSERT_TRUE(PressKeyIn(m_game.id, "F5")) << "the game came forward without the keys";
    }

    // The notification reaches the notification service as the text it is, as a page's
    // "showTip" balloon does. The player minimises the game and clicks the notification: the
    // game comes forward with the keys, and its page sees the click and then the close.
    void SeeTheNotificationThroughTheNotificationServiceAndClickIt()
    {
        const std::string notifications = std::getenv("KORVALIN_SNI_NOTIFICATIONS");
        const std::string before = ReadFile(notifications);
        ASSERT_NO_FATAL_FAILURE(ReachTheNextLevelOnceThePermissionIsAsked());
        const std::string expected = "星辰试炼 · 第 2 层 | &lt;第 2 层&gt; 星辰 &amp; "
                                     "烬火都更多了，继续前进！\n";
        ASSERT_TRUE(WaitFor([&] { return ReadFile(notifications) == before + expected; }))
            << "the notifications: " << ReadFile(notifications);
        std::vector<XWindow> shown;
        ASSERT_TRUE(WaitFor([&] {
            shown = m_x->VisibleWindowsNamed("^Notification$");
            return shown.size() == 1;
        })) << "the notification service shows no notification that can be clicked";
        journey::Run({"xdotool", "windowminimize", std::to_string(m_game.id)}, m_environment);
        ASSERT_TRUE(WaitUntilGone([&](const XWindow& w) { return IsGameWindow(w); }))
            << "the game window was not minimised";
        ASSERT_EQ(Reports("notification=close&level=2"), 0u)
            << "the notification was gone before the click";
        m_x->Click(shown[0].geometry.center());
        EXPECT_TRUE(WaitFor([&] {
            return ReadFile(notifications) == before + expected + "clicked | 星辰试炼 · 第 2 层\n";
        })) << "the notifications: "
            << ReadFile(notifications);
        EXPECT_TRUE(WaitForWindow([&](const XWindow& w) { return IsGameWindow(w); }))
            << "the notification's click did not bring the game forward; " << Scene();
        EXPECT_TRUE(WaitFor([&] { return Reports("notification=click&level=2") == 1; }))
            << "the page saw no click";
        EXPECT_TRUE(WaitFor([&] { return Reports("notification=close&level=2") == 1; }))
            << "the page saw no close";
        ASSERT_TRUE(PressKeyIn(m_game.id, "F5")) << "the game came forward without the keys";
    }

    std::string WindowProperty(unsigned long window, const char* property) const
    {
        return testkit::Run({"xprop", "-id", std::to_string(window), property}, m_environment)
            .output;
    }

    void MinimiseWithF9AndComeBackFromTheTaskList()
    {
        ASSERT_TRUE(PressKeyIn(m_game.id, "F9")) << "the game window is not active";
        ASSERT_TRUE(WaitUntilGone([&](const XWindow& w) { return IsGameWindow(w); }))
            << "F9 left the game window on the screen";
        EXPECT_TRUE(WaitFor([&] {
            return WindowProperty(m_game.id, "_NET_WM_STATE").find("_NET_WM_STATE_HIDDEN") !=
                   std::string::npos;
        })) << "the game window is not minimised: "
            << WindowProperty(m_game.id, "_NET_WM_STATE");
        std::ostringstream id;
        id << "0x" << std::hex << m_game.id;
        EXPECT_NE(testkit::Run({"xprop", "-root", "_NET_CLIENT_LIST"}, m_environment)
                      .output.find(id.str()),
                  std::string::npos)
            << "the game window left the task list";
        EXPECT_TRUE(Windows().empty()) << "a balloon without a tray; " << Scene();
        m_x->SaveScreenshot(ArtefactDir() / "01-minimised.png");
        // What a task list does when the player clicks the game's entry.
        testkit::Run({"xdotool", "windowactivate", std::to_string(m_game.id)}, m_environment);
        EXPECT_TRUE(WaitForWindow([&](const XWindow& w) { return IsGameWindow(w); }))
            << "the game window did not come back from the task list";
        ASSERT_TRUE(PressKeyIn(m_game.id, "F5")) << "the restored game does not have the keys";
    }

    // The X tray passes on both a single and a double click; each brings the game back.
    void HideWithF9AndComeBackWithEitherClickOnTheIcon()
    {
        for (const int clicks : {1, 2}) {
            SCOPED_TRACE(clicks == 1 ? "a single click" : "a double click");
            ASSERT_TRUE(PressKeyIn(m_game.id, "F9")) << "the game window is not active";
            ASSERT_TRUE(WaitUntilGone([&](const XWindow& w) { return IsGameWindow(w); }))
                << "F9 did not hide the game window";
            const auto tray = WaitForWindow([&](const XWindow& w) { return IsTrayIcon(w); });
            ASSERT_TRUE(tray) << "no notification-area icon to come back from";
            if (clicks == 1) {
                m_x->SaveScreenshot(ArtefactDir() / "01-hidden-to-the-tray.png");
                m_x->Click(tray->geometry.center());
            } else {
                m_x->DoubleClick(tray->geometry.center());
            }
            ASSERT_TRUE(WaitForWindow([&](const XWindow& w) { return IsGameWindow(w); }))
                << "the click did not bring the game back; " << Scene();
        }
        ASSERT_TRUE(PressKeyIn(m_game.id, "F5")) << "the restored game does not have the keys";
    }

    // What some window managers (Budgie's) do to a window that hides: they mark it minimised,
    // WM_STATE Iconic and _NET_WM_STATE_HIDDEN, though it is not on the screen at all.
    void MarkHiddenWindowMinimised(unsigned long window) const
    {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        auto atom = [c](const char* name) {
            const auto cookie =
                xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
            const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
            std::free(reply);
            return value;
        };
        const std::uint32_t iconic[] = {3, 0};
        const xcb_atom_t hidden = atom("_NET_WM_STATE_HIDDEN");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM,
                            32, 1, &hidden);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom("WM_STATE"), atom("WM_STATE"),
                            32, 2, iconic);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        xcb_disconnect(c);
    }

    // The game comes back from the tray at the size and place it had, also where the window
    // manager marked it minimised while it was hidden.
    void HideWithF9MarkedMinimisedAndComeBackAsItWas()
    {
        ASSERT_TRUE(PressKeyIn(m_game.id, "F9")) << "the game window is not active";
        ASSERT_TRUE(WaitUntilGone([&](const XWindow& w) { return IsGameWindow(w); }))
            << "F9 did not hide the game window";
        MarkHiddenWindowMinimised(m_game.id);
        const auto tray = WaitForWindow([&](const XWindow& w) { return IsTrayIcon(w); });
        ASSERT_TRUE(tray) << "no notification-area icon to come back from";
        m_x->Click(tray->geometry.center());
        ASSERT_TRUE(WaitForWindow([&](const XWindow& w) { return IsGameWindow(w); }))
            << "the game did not come back as it was; " << Scene();
        EXPECT_EQ(WindowProperty(m_game.id, "_NET_WM_STATE").find("_NET_WM_STATE_MAXIMIZED"),
                  std::string::npos)
            << WindowProperty(m_game.id, "_NET_WM_STATE");
        ASSERT_TRUE(PressKeyIn(m_game.id, "F5")) << "the restored game does not have the keys";
    }

    // No icon manager and no icon positions: nothing tells where the icon is.
    void LetTheDesktopIconsGo()
    {
        m_desktop.reset();
        std::filesystem::remove(m_home / ".config/pcmanfm/default/desktop-items-0.conf");
    }

    void SeeTheBubbleInTheWorkAreasCorner()
    {
        const QRect workArea = ReadWorkArea();
        ASSERT_GT(workArea.top(), 0) << "the panel is not at the top";
        const auto tip =
            WaitForWindow([&](const XWindow& w) { return w.geometry.size() == kTipSize; });
        ASSERT_TRUE(tip) << "no close-tip bubble; " << Scene();
        m_bubbleAt = std::chrono::steady_clock::now();
        EXPECT_EQ(tip->geometry,
                  QRect(workArea.topLeft() + QPoint(workArea.width(), workArea.height()) -
                            QPoint(kTipSize.width(), kTipSize.height()),
                        kTipSize))
            << "the bubble is not in the bottom-right corner of the work area";
        m_x->SaveScreenshot(ArtefactDir() / "04-close-tip-in-the-corner.png");
    }

    // On a small screen the launcher lies whole in the work area where it fits; where it does
    // not, its artwork (rows 88 to 767) and with it the title, buttons and browser do, and only
    // see-through rows reach under the panel or off the screen.
    void SeeTheLauncherInsideTheWorkArea()
    {
        const QRect workArea = ReadWorkArea();
        ASSERT_LT(workArea.height(), QGuiApplication::primaryScreen()->geometry().height())
            << "the tray reserves no strip";
        const QRect kept = workArea.height() >= kLauncherSize.height()
                               ? m_launcher
                               : QRect(m_launcher.left() + 77, m_launcher.top() + 88, 1203, 680);
        EXPECT_TRUE(workArea.contains(kept))
            << ::testing::PrintToString(kept) << " of the launcher at "
            << ::testing::PrintToString(m_launcher) << " leaves the work area "
            << ::testing::PrintToString(workArea);
        m_x->SaveScreenshot(ArtefactDir() / "01-launcher-on-a-small-screen.png");
    }

    void KeepTheScreen() { m_x->SaveScreenshot(ArtefactDir() / "02-desktop.png"); }

    // The bubble comes after the exit's own two ticks of 500 ms and its search, given 150 ms,
    // beside the icon; an accessibility bus or a settings file that held the exit up would
    // take 25 s or for ever. (The count-down's digits are read by the player's day.)
    void SeeTheBubbleInTimeBesideTheIcon()
    {
        const auto tip =
            WaitForWindow([&](const XWindow& w) { return w.geometry.size() == kTipSize; });
        ASSERT_TRUE(tip) << "no close-tip bubble; " << Scene();
        m_bubbleAt = std::chrono::steady_clock::now();
        const auto after = std::chrono::steady_clock::now() - m_confirmedAt;
        std::cout << "The bubble came "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(after).count()
                  << " ms after the quit was confirmed\n";
        EXPECT_LT(after, 4s) << "the bubble came late";
        EXPECT_EQ(tip->geometry,
                  QRect(kIconPosition + QPoint(kAnchorOffset, kAnchorOffset), kTipSize))
            << "the bubble is not beside the desktop icon";
    }

    // The quit from the game to its end, with the bubble in time and beside the icon.
    void QuitAndSeeTheBubbleInTime()
    {
        Play({{"start the game", [this] { StartTheGame(); }},
              {"quit with the cross and confirm", [this] { QuitWithTheCrossAndConfirm(); }},
              {"the bubble in time", [this] { SeeTheBubbleInTimeBesideTheIcon(); }},
              {"the end after the count-down", [this] { EndAfterTheCountDown(); }}});
    }

    // A launcher's left press and release with no time between, on its artwork, then the
    // pointer going on: a real drag from there afterwards moves the launcher by the drag's way
    // alone, which it would not if the tap had left a move loop running.
    void TapTheLauncherThenDragIt()
    {
        const QPoint start = m_launcher.topLeft();
        // The name on the banner: artwork with no control over it.
        QPoint pointer = start + QPoint(250, 440);
        m_x->Click(pointer);
        for (int i = 0; i < 10; ++i)
            m_x->MovePointer(pointer += QPoint(4, 3));
        const auto xdotool = [&](const std::vector<std::string>& arguments) {
            std::vector<std::string> command{"xdotool"};
            command.insert(command.end(), arguments.begin(), arguments.end());
            return testkit::Run(command, m_environment).exitCode == 0;
        };
        const QPoint way(-30, -20);
        ASSERT_TRUE(xdotool({"mousedown", "1"}));
        for (int i = 1; i <= 10; ++i)
            m_x->MovePointer(pointer + way * i / 10);
        // The window manager takes the pointer a moment after the first steps: the pointer goes
        // to and fro by a pixel until the launcher is where the drag puts it.
        int wiggle = 0;
        const bool moved = WaitFor([&] {
            m_x->MovePointer(pointer + way + QPoint(++wiggle % 2, 0));
            const auto launcher = FindWindow([&](const XWindow& w) { return IsLauncher(w); });
            const QPoint at = launcher ? launcher->geometry.topLeft() : QPoint();
            return at == start + way || at == start + way + QPoint(1, 0);
        });
        m_x->MovePointer(pointer + way);
        EXPECT_TRUE(xdotool({"mouseup", "1"}));
        const auto launcher = FindWindow([&](const XWindow& w) { return IsLauncher(w); });
        EXPECT_TRUE(moved) << "the launcher is at "
                           << (launcher ? ::testing::PrintToString(launcher->geometry) : "none")
                           << ", not moved by the drag alone from "
                           << ::testing::PrintToString(m_launcher);
    }
};

TEST_F(OtherDesktops, XEmbedTray)
{
    Play({{"start the game", [this] { StartTheGame(); }},
          {"the portal sees the product token", [this] { SeeTheProductTokenInThePortal(); }},
          {"F9 hides, a single or a double click on the icon brings back",
           [this] { HideWithF9AndComeBackWithEitherClickOnTheIcon(); }},
          {"a page's notification is a balloon whose click brings the game forward",
           [this] { ClickTheNotificationsBalloonForTheMinimisedGame(); }},
          {"the desktop", [this] { KeepTheScreen(); }}});
}

TEST_F(OtherDesktops, StatusNotifierTray)
{
    Play({{"start the game", [this] { StartTheGame(); }},
          {"F9 hides, a single click on the item brings back",
           [this] { HideWithF9AndComeBackWithASingleClickOnTheItem(); }},
          {"a page's balloon of markup reads as text",
           [this] { ShowABalloonOfMarkupThroughTheNotificationService(); }},
          {"a page's balloon while hidden goes with the game's return",
           [this] { ShowAPagesBalloonWhileHiddenAndSeeItGoWithTheGame(); }},
          {"a page's notification reads as text, and its click brings the game forward",
           [this] { SeeTheNotificationThroughTheNotificationServiceAndClickIt(); }},
          {"the desktop", [this] { KeepTheScreen(); }}});
}

TEST_F(OtherDesktops, HiddenWindowMarkedMinimised)
{
    Play({{"start the game", [this] { StartTheGame(); }},
          {"F9 hides, the window manager marks it minimised, a click brings it back as it was",
           [this] { HideWithF9MarkedMinimisedAndComeBackAsItWas(); }}});
}

// The launcher floats at its own size on a tiling window manager, where it can be used.
TEST_F(OtherDesktops, TilingWindowManager)
{
    Play({{"start the day", [this] { StartTheDay(); }},
          {"the portal", [this] { SeeThePortalThroughTheRedirectPage(); }}});
}

TEST_F(OtherDesktops, NoTray)
{
    Play({{"start the game", [this] { StartTheGame(); }},
          {"F9 minimises, the task list brings back",
           [this] { MinimiseWithF9AndComeBackFromTheTaskList(); }},
          {"the desktop", [this] { KeepTheScreen(); }}});
}

// A StatusNotifier tray whose host passes on no click, as Enlightenment's: F9 minimises the game
// as where no tray runs, and shows no balloon.
TEST_F(OtherDesktops, StatusNotifierHostWithoutClicks)
{
    Play({{"start the game", [this] { StartTheGame(); }},
          {"the item on the tray",
           [this] {
               ASSERT_TRUE(WaitFor([&] { return StatusNotifierItem().has_value(); }))
                   << "the program's icon never reached the StatusNotifier tray";
           }},
          {"F9 minimises, the task list brings back",
           [this] { MinimiseWithF9AndComeBackFromTheTaskList(); }},
          {"no balloon",
           [] { EXPECT_EQ(ReadFile(std::getenv("KORVALIN_SNI_NOTIFICATIONS")), ""); }}});
}

TEST_F(OtherDesktops, WindowManagerWithoutShowDesktop)
{
    Play({{"start the day", [this] { StartTheDay(); }},
          {"the shortcut on the desktop", [this] { FindTheShortcutOnTheDesktop(); }},
          {"the portal", [this] { SeeThePortalThroughTheRedirectPage(); }},
          {"start the game", [this] { StartTheGameFromThePortal(); }},
          {"quit with the cross and confirm", [this] { QuitWithTheCrossAndConfirm(); }},
          {"the bubble and the count-down", [this] { SeeTheBubbleBesideTheDesktopIcon(); }},
          {"the end after the count-down", [this] { EndAfterTheCountDown(); }}});
}

TEST_F(OtherDesktops, SmallScreen)
{
    Play({{"start the day", [this] { StartTheDay(); }},
          {"the launcher inside the work area", [this] { SeeTheLauncherInsideTheWorkArea(); }},
          {"the portal", [this] { SeeThePortalThroughTheRedirectPage(); }},
          {"start the game", [this] { StartTheGameFromThePortal(); }}});
}

TEST_F(OtherDesktops, PanelAtTheTopAndNoIcon)
{
    Play({{"start the game", [this] { StartTheGame(); }},
          {"the desktop's icons go", [this] { LetTheDesktopIconsGo(); }},
          {"quit with the cross and confirm", [this] { QuitWithTheCrossAndConfirm(); }},
          {"the bubble in the corner", [this] { SeeTheBubbleInTheWorkAreasCorner(); }},
          {"the end after the count-down", [this] { EndAfterTheCountDown(); }}});
}

// The accessibility bus that org.a11y.Bus names takes the first step of a connection (AUTH) and
// then answers nothing.
TEST_F(OtherDesktops, QuitBesideAnAccessibilityBusThatFallsSilent)
{
    const auto log = ArtefactDir() / "silent-accessibility-bus.log";
    ChildProcess bus({KORVALIN_BINARY_DIR "/bin/silent_accessibility_bus",
                      (m_dir->path() / "accessibility-bus").string()},
                     m_environment, log);
    ASSERT_TRUE(bus.Started());
    ASSERT_TRUE(WaitFor([&] { return ReadFile(log).find("ready") != std::string::npos; }))
        << "org.a11y.Bus could not be provided: " << ReadFile(log);
    QuitAndSeeTheBubbleInTime();
}

// Files the exit reads that are no settings files: kdeglobals a FIFO that no one writes, read
// where Plasma's applets file is there, and PCManFM-Qt's positions a link to /dev/zero.
TEST_F(OtherDesktops, QuitWithSettingsFilesThatAreAFifoAndADevice)
{
    const auto config = m_home / ".config";
    m_dir->Write("home/.config/plasma-org.kde.plasma.desktop-appletsrc",
                 "[Containments][1]\nplugin=org.kde.plasma.folder\n");
    ASSERT_EQ(::mkfifo((config / "kdeglobals").c_str(), 0600), 0);
    std::filesystem::create_directories(config / "pcmanfm-qt/default");
    std::filesystem::create_symlink("/dev/zero",
                                    config / "pcmanfm-qt/default/desktop-items-0.conf");
    QuitAndSeeTheBubbleInTime();
}

TEST_F(OtherDesktops, ATapOnTheLauncherIsAClick)
{
    Play({{"start the day", [this] { StartTheDay(); }},
          {"the portal", [this] { SeeThePortalThroughTheRedirectPage(); }},
          {"a tap, then a drag", [this] { TapTheLauncherThenDragIt(); }}});
}

} // namespace
} // namespace journey
