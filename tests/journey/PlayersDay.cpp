#include "journey/PlayersDay.h"

#include "journey/ScreenReading.h"
#include "support/Loopback.h"
#include "support/Wait.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <iostream>
#include <sstream>

namespace journey {

using namespace std::chrono_literals;
using testkit::ListeningPorts;
using testkit::SomeoneListensOn;
namespace fs = std::filesystem;

fs::path ArtefactDir()
{
    // The days on other desktops keep theirs apart.
    if (const char* dir = std::getenv("KORVALIN_JOURNEY_ARTEFACTS"))
        return dir;
    return fs::path(KORVALIN_BINARY_DIR) / "journey";
}

void PlayersDay::SetUpTestSuite()
{
    static int argc = 1;
    static char name[] = "journey_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

void PlayersDay::SetUp()
{
    m_dir = std::make_unique<TempDir>();
    fs::remove_all(ArtefactDir());
    fs::create_directories(ArtefactDir());
    m_home = m_dir->path() / "home";
    m_desktopFolder = m_home / "Desktop";
    m_opened = m_dir->path() / "opened";
    m_demoLog = ArtefactDir() / "demo-requests.log";
    m_demoAgents = ArtefactDir() / "demo-agents.log";
    m_programLog = ArtefactDir() / "korvalin.log";
    fs::create_directories(m_desktopFolder);
    const auto runtime = m_dir->path() / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    m_dir->Write("home/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n");
    // The user's desktop as pcmanfm keeps it: a plain background and the position the user once
    // moved the program's icon to.
    m_dir->Write("home/.config/pcmanfm/default/desktop-items-0.conf",
                 "[*]\nwallpaper_mode=color\ndesktop_bg=" + kDesktopColour.name().toStdString() +
                     "\ndesktop_fg=#ffffff\ndesktop_shadow=#000000\n\n[korvalin.desktop]\nx=" +
                     std::to_string(kIconPosition.x()) +
                     "\ny=" + std::to_string(kIconPosition.y()) + "\n");
    // The default browser: a stand-in that notes what it was asked to open.
    const auto opener = m_dir->Write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" +
                                                         m_opened.string() + "'\n");
    fs::permissions(opener, fs::perms::owner_all);

    m_environment.Set("HOME", m_home.string());
    m_environment.Set("XDG_CONFIG_HOME", (m_home / ".config").string());
    m_environment.Set("XDG_DATA_HOME", (m_home / ".local/share").string());
    m_environment.Set("XDG_CACHE_HOME", (m_home / ".cache").string());
    m_environment.Set("XDG_RUNTIME_DIR", runtime.string());
    m_environment.Set("PATH", opener.parent_path().string() + ":" + std::getenv("PATH"));
    m_x = std::make_unique<XDesktop>(m_environment);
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

QRect PlayersDay::ReadWorkArea() const
{
    std::istringstream values(m_x->RootProperty("_NET_WORKAREA").value_or(""));
    int left = 0, top = 0, width = 0, height = 0;
    char comma;
    values >> left >> comma >> top >> comma >> width >> comma >> height;
    return QRect(left, top, width, height);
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
            scene << ", by "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(m_program->EndedAt() -
                                                                           m_confirmedAt)
                         .count()
                  << " ms after the quit was confirmed";
        return scene.str();
    }
    scene << "the program's visible windows:";
    for (const auto& w : Windows())
        scene << " " << w.id << " \"" << w.name << "\" " << w.geometry.width() << "x"
              << w.geometry.height() << "+" << w.geometry.x() << "+" << w.geometry.y() << ";";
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

void PlayersDay::Keep(const char* file, const QRect& crop, const QImage& given) const
{
    const QImage screen = given.isNull() ? m_x->SaveScreenshot(ArtefactDir() / file) : given;
    if (!given.isNull())
        given.save(QString::fromStdString((ArtefactDir() / file).string()));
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

std::optional<XWindow> PlayersDay::WaitForWindow(const std::function<bool(const XWindow&)>& which,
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
    while (SomeoneListensOn(port))
        ++port;
    return port;
}

// The first port at or above first on which the program listens, within a short way up.
std::optional<std::uint16_t> PlayersDay::ProgramPortFrom(std::uint16_t first) const
{
    for (auto port : ListeningPorts(m_program->Pid())) {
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
    const bool lit = WaitFor([&] { return Grab().copy(button) != before; }, 1s);
    m_x->Click(button.center());
    return lit;
}

std::string PlayersDay::Unlit(bool lit)
{
    return lit ? "" : " (the button did not light up under the pointer)";
}

// A key pressed once the window manager has made the window active, so that the key reaches it.
::testing::AssertionResult PlayersDay::PressKeyIn(unsigned long window,
                                                  const std::string& key) const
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
    EXPECT_TRUE(port > firstFree && SomeoneListensOn(firstFree))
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

} // namespace journey
