// A player's whole day with the real program under Xvfb: the desktop icon, the launcher with the
// demo portal, a link into the default browser, the game window with its balloon, F5 and F9,
// the way back to the launcher, a second start, and the quit with the close-tip bubble. Each step
// checks what the player (or a local program) can see, and the journey stops at the first step
// that goes wrong. Screenshots of the way are kept in the build tree, under journey/.
#include "desktop/TempDir.h"
#include "journey/ChildProcess.h"
#include "journey/Loopback.h"
#include "journey/ScreenReading.h"
#include "journey/XDesktop.h"

#include <QFont>
#include <QGuiApplication>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <sstream>

namespace {

using namespace std::chrono_literals;
using journey::ChildProcess;
using journey::Mask;
using journey::XWindow;
namespace fs = std::filesystem;

// The demo site's address is built into the default program.
constexpr std::uint16_t kDemoPort = 18631;
constexpr std::uint16_t kFirstLauncherPort = 3581;
constexpr std::uint16_t kFirstGamePort = 10803;
// Where a user's earlier move left the program's desktop icon: left of the launcher, so that the
// icon can be seen while the launcher is open, with room for the bubble to its right and below.
const QPoint kIconPosition{40, 560};
// The part of the desktop an icon item takes at most, from its upper-left corner.
const QSize kIconItem{100, 90};

// The windows' layouts.
const QSize kLauncherSize{1280, 768};
const QRect kOfficialSiteButton{516 + 0, 229 + 5, 82, 25}; // GraphicButton0 on Panel1
const QRect kPortalArea{429, 280, 705, 384};               // Panel6, which shows the browser
// The portal's server list, in the portal area: the right-hand column below the header.
const QRect kServerList{332, 40, 365, 140};
constexpr int kPanel3Width = 422;  // at the right of the game window's title bar
constexpr int kFrameMargin = 2;    // the game window's inner margin
const QPoint kTitleLabel{151, 15}; // Label1 on Panel1
const QSize kTipSize{350, 133};
const QRect kCountdownLabel{128, 77, 7, 16}; // Label2 on the close-tip window
constexpr int kAnchorOffset = 50;            // from the icon's corner to the bubble's

const QString kGameTitle = QStringLiteral("Korvalin · 星辰试炼");
const QString kPortalTitle = QStringLiteral("星辰试炼 · 游戏门户");
const char* const kQuitBoxTitle = "呜呜呜。。。";

// The artefacts of one run: the screenshots, the program's and the desktop's output.
fs::path ArtefactDir()
{
    return fs::path(KORVALIN_BINARY_DIR) / "journey";
}

class PlayersDay : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The test's own look at the screen and its fonts; it opens no window.
        static int argc = 1;
        static char name[] = "journey_test";
        static char* argv[] = {name, nullptr};
        static QGuiApplication app(argc, argv);
    }

    void SetUp() override;
    void TearDown() override;

    void PlayTheDay();

    // The steps, in the order of the day.
    void StartTheDay();
    void AskTheLauncherHowManyAreConnected();
    void FindTheShortcutOnTheDesktop();
    void SeeThePortalThroughTheRedirectPage();
    void OpenTheOfficialSiteInTheDefaultBrowser();
    void StartTheGameFromThePortal();
    void LetTheGamePageShowABalloon();
    void ReloadWithF5();
    void HideWithF9AndComeBackFromTheTray();
    void ChangeServer();
    void StartTheGameAgain();
    void QuitWithTheCrossAndConfirm();
    void SeeTheBubbleBesideTheDesktopIcon();
    void EndAfterTheCountDown();

    // Helpers.
    QImage Grab() const;
    QImage Settled(const QRect& area) const;
    std::string Scene() const;
    void Keep(const char* file, const QRect& crop = {}) const;
    std::vector<XWindow> Windows() const { return m_x->VisibleWindows(m_program->Pid()); }
    std::optional<XWindow> FindWindow(const std::function<bool(const XWindow&)>& which) const;
    std::optional<XWindow> WaitForWindow(const std::function<bool(const XWindow&)>& which,
                                         std::chrono::milliseconds timeout = 20s) const;
    bool WaitUntilGone(const std::function<bool(const XWindow&)>& which) const;
    bool IsLauncher(const XWindow& w) const { return w.geometry.size() == kLauncherSize; }
    bool IsGameWindow(const XWindow& w) const { return w.geometry == m_expectedGame; }
    bool IsTrayIcon(const XWindow& w) const { return m_trayStrip.contains(w.geometry); }
    std::vector<std::string> DemoRequests() const;
    std::size_t CountRequests(const QRegularExpression& pattern) const;
    std::uint16_t FirstFreePortFrom(std::uint16_t first) const;
    std::optional<std::uint16_t> ProgramPortFrom(std::uint16_t first) const;
    void ExpectFirstFreePort(std::uint16_t port, std::uint16_t firstFree) const;
    bool ClickButton(const QRect& button) const;
    static std::string Unlit(bool lit);
    ::testing::AssertionResult PressKeyIn(unsigned long window, const std::string& key) const;
    void RestartDesktop();
    QRect OnGameWindow(const QRect& inPanel3) const;

    std::unique_ptr<TempDir> m_dir;
    journey::Environment m_environment;
    std::unique_ptr<journey::XDesktop> m_x;
    std::unique_ptr<ChildProcess> m_demo;
    std::unique_ptr<ChildProcess> m_desktop;
    std::unique_ptr<ChildProcess> m_program;
    fs::path m_home, m_desktopFolder, m_opened, m_demoLog, m_programLog;

    QRect m_workArea;
    QRect m_trayStrip;
    QRect m_expectedGame;
    std::uint16_t m_expectedLauncherPort = 0;
    std::uint16_t m_launcherPort = 0;
    std::uint16_t m_expectedGamePort = 0;
    std::uint16_t m_gamePort = 0;
    QRect m_launcher;
    QRect m_enterButton;
    QImage m_firstPortal;
    XWindow m_game;
    std::chrono::steady_clock::time_point m_confirmedAt;
};

void PlayersDay::SetUp()
{
    m_dir = std::make_unique<TempDir>();
    fs::remove_all(ArtefactDir());
    fs::create_directories(ArtefactDir());
    m_home = m_dir->path() / "home";
    m_desktopFolder = m_home / "Desktop";
    m_opened = m_dir->path() / "opened";
    m_demoLog = ArtefactDir() / "demo-requests.log";
    m_programLog = ArtefactDir() / "korvalin.log";
    fs::create_directories(m_desktopFolder);
    const auto runtime = m_dir->path() / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    m_dir->Write("home/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n");
    // The user's desktop as pcmanfm keeps it: a plain black background and the position the
    // user once moved the program's icon to.
    m_dir->Write("home/.config/pcmanfm/default/desktop-items-0.conf",
                 "[*]\nwallpaper_mode=color\ndesktop_bg=#000000\ndesktop_fg=#ffffff\n"
                 "desktop_shadow=#000000\n\n[korvalin.desktop]\nx=" +
                     std::to_string(kIconPosition.x()) +
                     "\ny=" + std::to_string(kIconPosition.y()) + "\n");
    // The default browser: a stand-in that notes what it was asked to open.
    const auto opener = m_dir->Write(
        "bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + m_opened.string() + "'\n");
    fs::permissions(opener, fs::perms::owner_all);

    m_environment.Set("HOME", m_home.string());
    m_environment.Set("XDG_CONFIG_HOME", (m_home / ".config").string());
    m_environment.Set("XDG_DATA_HOME", (m_home / ".local/share").string());
    m_environment.Set("XDG_CACHE_HOME", (m_home / ".cache").string());
    m_environment.Set("XDG_RUNTIME_DIR", runtime.string());
    m_environment.Set("PATH", opener.parent_path().string() + ":" + std::getenv("PATH"));
    m_x = std::make_unique<journey::XDesktop>(m_environment);
}

void PlayersDay::TearDown()
{
    if (HasFailure()) {
        Grab().save(QString::fromStdString((ArtefactDir() / "99-failure.png").string()));
        std::cout << "The program's output and the demo site's requests are kept in "
                  << ArtefactDir() << "\n";
    }
    // Everything the journey started ends here, whatever happened.
    m_program.reset();
    m_desktop.reset();
    m_demo.reset();
}

QImage PlayersDay::Grab() const
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

// What the program shows at the moment, for a failure's message.
std::string PlayersDay::Scene() const
{
    std::ostringstream scene;
    if (auto code = m_program->ExitCode()) {
        scene << "the program has ended with exit code " << *code;
        if (m_confirmedAt != std::chrono::steady_clock::time_point())
            scene << ", by " << std::chrono::duration_cast<std::chrono::milliseconds>(
                                   m_program->EndedAt() - m_confirmedAt)
                                   .count()
                  << " ms after the quit was confirmed";
        return scene.str();
    }
    scene << "the program's visible windows:";
    for (const auto& w : Windows())
        scene << " " << w.id << " \"" << w.name << "\" " << w.geometry.width() << "x" << w.geometry.height()
              << "+" << w.geometry.x() << "+" << w.geometry.y() << ";";
    return scene.str();
}

// The area once it has stopped changing, as a page looks when it has finished loading its
// pictures and frames; a null image when it keeps changing.
QImage PlayersDay::Settled(const QRect& area) const
{
    constexpr auto kQuietTime = 600ms;
    QImage last = Grab().copy(area);
    auto changedAt = std::chrono::steady_clock::now();
    const bool settled = WaitFor([&] {
        QImage now = Grab().copy(area);
        if (now != last) {
            last = std::move(now);
            changedAt = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - changedAt >= kQuietTime;
    });
    return settled ? last : QImage();
}

void PlayersDay::Keep(const char* file, const QRect& crop) const
{
    const QImage screen = m_x->SaveScreenshot(ArtefactDir() / file);
    if (!crop.isNull() && !screen.isNull()) {
        // The window alone, for the README: the screenshot's name without its number.
        const std::string name = fs::path(file).stem().string().substr(3) + ".png";
        screen.copy(crop.intersected(screen.rect()))
            .save(QString::fromStdString((ArtefactDir() / name).string()));
    }
}

std::optional<XWindow>
PlayersDay::FindWindow(const std::function<bool(const XWindow&)>& which) const
{
    for (const auto& window : Windows()) {
        if (which(window))
            return window;
    }
    return std::nullopt;
}

std::optional<XWindow>
PlayersDay::WaitForWindow(const std::function<bool(const XWindow&)>& which,
                          std::chrono::milliseconds timeout) const
{
    std::optional<XWindow> found;
    WaitFor([&] { return (found = FindWindow(which)).has_value(); }, timeout);
    return found;
}

bool PlayersDay::WaitUntilGone(const std::function<bool(const XWindow&)>& which) const
{
    return WaitFor([&] { return !FindWindow(which); });
}

std::vector<std::string> PlayersDay::DemoRequests() const
{
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(m_demoLog));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Another copy of the program on this machine (another test run, a "make run") may reach the
// same demo port, so the steps wait for requests to appear rather than count them exactly.
std::size_t PlayersDay::CountRequests(const QRegularExpression& pattern) const
{
    std::size_t count = 0;
    for (const auto& line : DemoRequests())
        count += pattern.match(QString::fromStdString(line)).hasMatch();
    return count;
}

std::uint16_t PlayersDay::FirstFreePortFrom(std::uint16_t first) const
{
    std::uint16_t port = first;
    while (journey::SomeoneListensOn(port))
        ++port;
    return port;
}

// The first port at or above first on which the program listens, within a short way up.
std::optional<std::uint16_t> PlayersDay::ProgramPortFrom(std::uint16_t first) const
{
    for (auto port : journey::ListeningPorts(m_program->Pid())) {
        if (port >= first && port < first + 100)
            return port;
    }
    return std::nullopt;
}

// A player's click on a button: once the window around it has finished painting, the pointer
// goes onto it, the button lights up under it, then the click. Whether it lit up, for a failing
// step's message: a repaint of the window puts a button back to its normal look, so the light
// can also be missed.
bool PlayersDay::ClickButton(const QRect& button) const
{
    const QImage before = Settled(button);
    m_x->MovePointer(button.center());
    const bool lit = WaitFor([&] { return Grab().copy(button) != before; }, 3s);
    m_x->Click(button.center());
    return lit;
}

std::string PlayersDay::Unlit(bool lit)
{
    return lit ? "" : " (the button did not light up under the pointer)";
}

// A key pressed once the window manager has made the window active, so that the key reaches it.
::testing::AssertionResult PlayersDay::PressKeyIn(unsigned long window, const std::string& key) const
{
    if (!WaitFor([&] { return m_x->ActiveWindow() == window; }, 10s)) {
        const auto active = m_x->ActiveWindow();
        return ::testing::AssertionFailure()
               << "window " << window << " is not active but "
               << (active ? std::to_string(*active) : std::string("none")) << "; " << Scene();
    }
    m_x->Key(key);
    return ::testing::AssertionSuccess();
}

// The port a server took is the first that was free when it started, unless another program
// (another test on this machine) has taken that one since.
void PlayersDay::ExpectFirstFreePort(std::uint16_t port, std::uint16_t firstFree) const
{
    if (port == firstFree)
        return;
    EXPECT_TRUE(port > firstFree && journey::SomeoneListensOn(firstFree))
        << "the server took port " << port << " although " << firstFree << " was free";
}

void PlayersDay::RestartDesktop()
{
    m_desktop.reset();
    m_desktop = std::make_unique<ChildProcess>(std::vector<std::string>{"pcmanfm", "--desktop"},
                                               m_environment, ArtefactDir() / "pcmanfm.log");
}

// A part of the game window given in the coordinates of its title bar's right-hand panel.
QRect PlayersDay::OnGameWindow(const QRect& inPanel3) const
{
    const QPoint panel3(m_game.geometry.width() - kFrameMargin - kPanel3Width, kFrameMargin);
    return inPanel3.translated(m_game.geometry.topLeft() + panel3);
}

// The desktop, the demo site and the program, each started as a user's session would.
void PlayersDay::StartTheDay()
{
    // The tray's strut takes its part of the screen once the tray has come up.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_TRUE(WaitFor([&] {
        const auto workArea = m_x->RootProperty("_NET_WORKAREA");
        std::istringstream values(workArea.value_or(""));
        int left = 0, top = 0, width = 0, height = 0;
        char comma;
        values >> left >> comma >> top >> comma >> width >> comma >> height;
        m_workArea = QRect(left, top, width, height);
        return !m_workArea.isEmpty() && m_workArea.height() < screen.height();
    })) << "the work area leaves no room for a tray: is trayer running?";
    m_trayStrip = QRect(0, m_workArea.bottom() + 1, screen.width(),
                        screen.height() - m_workArea.height());
    // 90 % of the work area by the 32-bit factor, truncated, then centred from the screen
    // origin: 1920 x 1052 gives 1727 x 946 at (96, 53).
    const double scale = 0.9f;
    const int gameWidth = static_cast<int>(m_workArea.width() * scale);
    const int gameHeight = static_cast<int>(m_workArea.height() * scale);
    m_expectedGame = QRect(static_cast<int>((m_workArea.width() - gameWidth) * 0.5),
                           static_cast<int>((m_workArea.height() - gameHeight) * 0.5), gameWidth,
                           gameHeight);

    ASSERT_TRUE(WaitFor([] { return !journey::SomeoneListensOn(kDemoPort); }, 30s))
        << "port " << kDemoPort << " is taken: the demo site cannot be served";
    RestartDesktop();
    ASSERT_TRUE(m_desktop->Started()) << "pcmanfm did not start";
    m_demo = std::make_unique<ChildProcess>(
        std::vector<std::string>{"python3", KORVALIN_SOURCE_DIR "/demo/serve.py", "--port",
                                 std::to_string(kDemoPort), "--log", m_demoLog.string()},
        m_environment, ArtefactDir() / "demo.log");
    ASSERT_TRUE(WaitFor([&] { return journey::SomeoneListensOn(kDemoPort); }))
        << "the demo site does not listen";

    m_expectedLauncherPort = FirstFreePortFrom(kFirstLauncherPort);
    m_program = std::make_unique<ChildProcess>(
        std::vector<std::string>{KORVALIN_BINARY_DIR "/bin/korvalin"}, m_environment,
        m_programLog);
    ASSERT_TRUE(m_program->Started());
    const auto launcher = WaitForWindow([&](const XWindow& w) { return IsLauncher(w); });
    ASSERT_TRUE(launcher) << "no launcher window; " << Scene();
    m_launcher = launcher->geometry;
    EXPECT_EQ(m_launcher.center(), screen.center()) << "the launcher is not centred";
}

// Asked early: the launcher's server stops a minute after start-up.
void PlayersDay::AskTheLauncherHowManyAreConnected()
{
    std::optional<std::uint16_t> port;
    ASSERT_TRUE(WaitFor([&] { return (port = ProgramPortFrom(kFirstLauncherPort)).has_value(); }))
        << "the launcher listens on no port from " << kFirstLauncherPort;
    ExpectFirstFreePort(*port, m_expectedLauncherPort);
    m_launcherPort = *port;
    journey::LoopbackClient client;
    ASSERT_TRUE(client.Connect(*port));
    ASSERT_TRUE(client.Send(journey::Utf16Le(u"check")));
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
    ASSERT_TRUE(Mask(Grab(), item, journey::NotColour(Qt::black)).Empty())
        << "something is drawn where the icon goes before the desktop restarts";
    RestartDesktop();
    ASSERT_TRUE(WaitFor([&] { return !Mask(Grab(), item, journey::NotColour(Qt::black)).Empty(); }))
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
        return journey::TopmostGoldButton(m_firstPortal, kServerList, 40).has_value();
    })) << "the portal shows no server to enter";
    m_enterButton = journey::TopmostGoldButton(m_firstPortal, kServerList, 40)->translated(area.topLeft());
    Keep("01-launcher.png", m_launcher);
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

    // The title bar shows the page's title: its label, drawn in the title font, against the
    // same text drawn here. A wrong title (the portal's) must read clearly worse.
    QFont font;
    font.setFamilies({QStringLiteral("Microsoft YaHei UI Light"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Noto Sans")});
    font.setPixelSize(17);
    font.setBold(true);
    const QColor ink(0xA0, 0xA0, 0xA0);
    const auto isInk = journey::NearColour(ink, 40);
    const QRect label(m_game.geometry.topLeft() + QPoint(kFrameMargin, kFrameMargin) + kTitleLabel,
                      QSize(600, 23));
    auto likeness = [&](const QString& text) {
        const QImage drawn = journey::DrawText(text, font, ink, Qt::black);
        return Mask(Grab(), label, isInk).Likeness(Mask(drawn, drawn.rect(), isInk));
    };
    EXPECT_TRUE(WaitFor([&] { return likeness(kGameTitle) > 0.7; }))
        << "the title bar does not read \"" << kGameTitle.toStdString()
        << "\"; likeness " << likeness(kGameTitle);
    EXPECT_LT(likeness(kPortalTitle), likeness(kGameTitle) - 0.2);
    Keep("02-game-window.png", m_game.geometry);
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

    journey::LoopbackClient policy;
    ASSERT_TRUE(policy.Connect(m_gamePort));
    ASSERT_TRUE(policy.Send(std::string("<policy-file-request/>") + '\0'));
    const auto reply = policy.ReadUntilClosed(10s);
    EXPECT_TRUE(reply.closed);
    EXPECT_EQ(reply.bytes, "<?xml version=\"1.0\" ?> <cross-domain-policy> <allow-access-from "
                           "domain=\"*\" to-ports=\"*\"/> </cross-domain-policy>");

    // The closed policy connection may still hold the one place for a moment; a connection
    // beyond it is closed at once without a byte, and the plug-in tries again.
    journey::LoopbackClient plugin;
    ASSERT_TRUE(WaitFor([&] {
        return plugin.Connect(m_gamePort) && plugin.Send(journey::Utf16Le(u"check")) &&
               plugin.Read(7, 2s).bytes == "count:1";
    })) << "the game window does not serve a second connection";

    const auto before = Windows();
    auto isNew = [&](const XWindow& w) {
        return std::none_of(before.begin(), before.end(),
                            [&](const XWindow& b) { return b.id == w.id; });
    };
    ASSERT_TRUE(plugin.Send(journey::Utf16Le(u"showTip#星辰试炼#欢迎来到一区#1")));
    const auto balloon = WaitForWindow([&](const XWindow& w) { return isNew(w); });
    ASSERT_TRUE(balloon) << "no balloon appeared; " << Scene();
    const auto tray = FindWindow([&](const XWindow& w) { return IsTrayIcon(w); });
    ASSERT_TRUE(tray) << "the game window shows no notification-area icon";
    EXPECT_LT((balloon->geometry.center() - tray->geometry.center()).manhattanLength(), 600)
        << "the balloon is not beside the notification-area icon";
    Keep("03-balloon.png", balloon->geometry.united(tray->geometry).adjusted(-40, -40, 40, 40));
}

void PlayersDay::ReloadWithF5()
{
    const QRegularExpression gamePage("^GET /game/index\\.html\\?server=1$");
    const auto fetched = CountRequests(gamePage);
    // The player clicks into the game first, so that the keys go to it.
    m_x->Click(m_game.geometry.center());
    ASSERT_TRUE(PressKeyIn(m_game.id, "F5")) << "the game window is not active";
    EXPECT_TRUE(WaitFor([&] { return CountRequests(gamePage) > fetched; }))
        << "F5 did not fetch the game page again";
}

void PlayersDay::HideWithF9AndComeBackFromTheTray()
{
    ASSERT_TRUE(PressKeyIn(m_game.id, "F9")) << "the game window is not active";
    ASSERT_TRUE(WaitUntilGone([&](const XWindow& w) { return IsGameWindow(w); }))
        << "F9 did not hide the game window";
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
    EXPECT_TRUE(WaitFor([&] {
        return (sameness = journey::Sameness(Settled(area), m_firstPortal)) > 0.99;
    })) << "the launcher does not show the portal again: " << sameness * 100
        << " % of it as the first time";
}

void PlayersDay::StartTheGameAgain()
{
    const bool lit = ClickButton(m_enterButton);
    const auto game = WaitForWindow([&](const XWindow& w) { return IsGameWindow(w); });
    ASSERT_TRUE(game) << "the game window did not open again" << Unlit(lit) << "; " << Scene();
    m_game = *game;
    EXPECT_TRUE(WaitUntilGone([&](const XWindow& w) { return IsLauncher(w); }));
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
    EXPECT_TRUE(WaitUntilGone([&](const XWindow& w) { return w.id == box->id; }));
    EXPECT_TRUE(WaitUntilGone([&](const XWindow& w) { return IsGameWindow(w); }))
        << "the game window did not hide";
}

void PlayersDay::SeeTheBubbleBesideTheDesktopIcon()
{
    EXPECT_TRUE(WaitFor([&] { return m_x->RootProperty("_NET_SHOWING_DESKTOP") == "1"; }))
        << "the desktop was not shown; " << Scene();
    const QRect expected(kIconPosition + QPoint(kAnchorOffset, kAnchorOffset), kTipSize);
    const auto tip = WaitForWindow([&](const XWindow& w) { return w.geometry.size() == kTipSize; });
    ASSERT_TRUE(tip) << "no close-tip bubble; " << Scene();
    EXPECT_EQ(tip->geometry, expected) << "the bubble is not beside the desktop icon";
    Keep("04-close-tip.png",
         tip->geometry.united(QRect(kIconPosition, kIconItem)).adjusted(-24, -24, 24, 24));

    // The count-down, read off the bubble until the program ends.
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    const QColor lime(0x00, 0xFF, 0x00);
    const QRect digit = kCountdownLabel.adjusted(-3, -3, 3, 3).translated(tip->geometry.topLeft());
    std::vector<int> seen;
    WaitFor(
        [&] {
            const auto read =
                journey::ReadDigit(Grab(), digit, font, lime, journey::NearColour(lime, 80));
            if (read && (seen.empty() || seen.back() != *read))
                seen.push_back(*read);
            return m_program->ExitCode().has_value();
        },
        15s);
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
    EXPECT_FALSE(journey::SomeoneListensOn(m_gamePort));
    EXPECT_FALSE(journey::SomeoneListensOn(m_launcherPort));
}

// Runs the steps in order and stops after the first one that fails.
void PlayersDay::PlayTheDay()
{
    using Step = void (PlayersDay::*)();
    const std::pair<const char*, Step> steps[] = {
        {"start the day: desktop, demo site, program", &PlayersDay::StartTheDay},
        {"ask the launcher \"check\"", &PlayersDay::AskTheLauncherHowManyAreConnected},
        {"the shortcut on the desktop", &PlayersDay::FindTheShortcutOnTheDesktop},
        {"the portal through the redirect page", &PlayersDay::SeeThePortalThroughTheRedirectPage},
        {"a link button opens the default browser",
         &PlayersDay::OpenTheOfficialSiteInTheDefaultBrowser},
        {"start the game from the portal", &PlayersDay::StartTheGameFromThePortal},
        {"the game page shows a balloon", &PlayersDay::LetTheGamePageShowABalloon},
        {"F5 reloads", &PlayersDay::ReloadWithF5},
        {"F9 hides, the tray icon brings back", &PlayersDay::HideWithF9AndComeBackFromTheTray},
        {"change server", &PlayersDay::ChangeServer},
        {"start the game again", &PlayersDay::StartTheGameAgain},
        {"quit with the cross and confirm", &PlayersDay::QuitWithTheCrossAndConfirm},
        {"the bubble beside the desktop icon", &PlayersDay::SeeTheBubbleBesideTheDesktopIcon},
        {"the end after the count-down", &PlayersDay::EndAfterTheCountDown},
    };
    const auto start = std::chrono::steady_clock::now();
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        (this->*step)();
        const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        std::cout << "[" << at.count() << " ms] " << name << (HasFailure() ? ": FAILED" : "")
                  << std::endl;
        if (HasFailure())
            return;
    }
}

TEST_F(PlayersDay, FromTheDesktopIconToTheCloseTip)
{
    PlayTheDay();
}

} // namespace
