#pragma once

#include "journey/XDesktop.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegularExpression>
#include <QSize>
#include <QString>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Rectangles in failure messages as X geometry: width x height + left + top.
inline void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << rect.width() << "x" << rect.height() << "+" << rect.x() << "+" << rect.y();
}

// The player's day: what the journey starts, where the windows' parts are, and the means of its
// steps. The steps themselves are in PlayersDayTest.cpp.
namespace journey {

// The demo site's address is built into the default program.
inline constexpr std::uint16_t kDemoPort = KORVALIN_DEMO_PORT;
// Where the two loopback servers start probing for a free port.
inline constexpr std::uint16_t kFirstLauncherPort = KORVALIN_LAUNCHER_PORT;
inline constexpr std::uint16_t kFirstGamePort = KORVALIN_GAME_PORT;
// Where a user's earlier move left the program's desktop icon: left of the launcher, so that the
// icon can be seen while the launcher is open, with room for the bubble to its right and below.
inline const QPoint kIconPosition{40, 560};
// The desktop's plain background, on which the see-through parts of the windows show.
inline const QColor kDesktopColour(0x2F, 0x5F, 0x8F);
// The part of the desktop an icon item takes at most, from its upper-left corner.
inline const QSize kIconItem{100, 90};

// The windows' layouts.
inline const QSize kLauncherSize{1280, 768};
// GraphicButton0 at (0, 5) on Panel1 at (516, 229).
inline const QRect kOfficialSiteButton{516, 234, 82, 25};
inline const QRect kPortalArea{429, 280, 705, 384}; // Panel6, which shows the browser
// The portal's server list, in the portal area: the right-hand column below the header.
inline const QRect kServerList{332, 40, 365, 140};
inline constexpr int kPanel3Width = 422;   // at the right of the game window's title bar
inline constexpr int kFrameMargin = 2;     // the game window's inner margin
inline constexpr int kTitleBarHeight = 58; // Panel1
inline const QPoint kTitleLabel{151, 15};  // Label1 on Panel1
inline const QSize kTipSize{350, 133};
inline constexpr int kTrayIconMost = 48;            // a tray icon's side, at most
inline const QRect kCountdownLabel{128, 77, 7, 16}; // Label2 on the close-tip window
inline constexpr int kAnchorOffset = 50;            // from the icon's corner to the bubble's

inline const QString kGameTitle = QStringLiteral("Korvalin · 星辰试炼");
inline const QString kPortalTitle = QStringLiteral("星辰试炼 · 游戏门户");
inline const char* const kQuitBoxTitle = "呜呜呜。。。";

// The artefacts of one run: the screenshots, the program's and the desktop's output.
std::filesystem::path ArtefactDir();

// The session of one day: a private home with a desktop folder, the desktop icon manager, the
// demo site and the program, all ended when the test ends.
class PlayersDay : public testing::Test
{
protected:
    // The test's own look at the screen and its fonts; it opens no window.
    static void SetUpTestSuite();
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
    // The primary monitor's work area as the window manager names it; empty when it names none.
    QRect ReadWorkArea() const;
    QImage Grab() const;
    QImage Settled(const QRect& area) const;
    std::string Scene() const;
    // Keeps the screen as the file, and the crop of it under the file's name without its
    // number; the screen is taken now unless given.
    void Keep(const char* file, const QRect& crop = {}, const QImage& screen = {}) const;
    std::vector<XWindow> Windows() const { return m_x->VisibleWindows(m_program->Pid()); }
    std::optional<XWindow> FindWindow(const std::function<bool(const XWindow&)>& which) const;
    std::optional<XWindow>
    WaitForWindow(const std::function<bool(const XWindow&)>& which,
                  std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
    bool WaitUntilGone(const std::function<bool(const XWindow&)>& which) const;
    bool IsLauncher(const XWindow& w) const { return w.geometry.size() == kLauncherSize; }
    bool IsGameWindow(const XWindow& w) const { return w.geometry == m_expectedGame; }
    // The notification-area icon: the program's one small window, embedded in the tray.
    bool IsTrayIcon(const XWindow& w) const
    {
        return w.geometry.width() <= kTrayIconMost && w.geometry.height() <= kTrayIconMost;
    }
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
    Environment m_environment;
    std::unique_ptr<XDesktop> m_x;
    std::unique_ptr<ChildProcess> m_demo;
    std::unique_ptr<ChildProcess> m_desktop;
    std::unique_ptr<ChildProcess> m_program;
    std::filesystem::path m_home, m_desktopFolder, m_opened, m_demoLog, m_programLog;
    // The demo site's requests as "PATH USER-AGENT" lines.
    std::filesystem::path m_demoAgents;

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
    // When the close-tip bubble was first seen.
    std::chrono::steady_clock::time_point m_bubbleAt;
};

} // namespace journey
