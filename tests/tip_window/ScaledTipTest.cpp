#include "IconDesktopTest.h"
#include "platform/codepage/Utf8.h"
#include "support/CaseName.h"
#include "support/RunningProgram.h"

#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <cmath>
#include <gtest/gtest.h>
#include <ostream>

// The quit on a scaled screen: Qt draws the bubble larger and places it in logical pixels, while
// PCManFM, unscaled, reports its icon in device pixels, in its position file or over the
// accessibility bus. The real close-tip window, placed by the real exit sequence in a process
// scaled by QT_SCALE_FACTOR, must still point at the icon drawn on the screen.
namespace {

using namespace tip_on_screen;
namespace fs = std::filesystem;

// Where a player once moved the icon, as PCManFM stores it.
const QPoint kStoredAt(300, 200);

enum class Found
{
    InThePositionFile,
    OverTheAccessibilityBus,
};

struct ScaledQuit
{
    const char* name;
    const char* scale;
    Found found;
};

void PrintTo(const ScaledQuit& q, std::ostream* os)
{
    *os << q.name;
}

class ScaledQuitOnPcmanfm : public IconDesktopTest<ScaledQuit>
{
protected:
    void SetUp() override
    {
        IconDesktopTest::SetUp();
        if (HasFatalFailure())
            return;
        static int argc = 1;
        static char name[] = "scaled_tip_test";
        static char* argv[] = {name, nullptr};
        static QGuiApplication app(argc, argv);

        // The program's shortcut, written here: the desktop services would keep a GIO connection
        // to this test's session bus, whose end then ends the test.
        const auto shortcut = m_home.Dir().Write(
            "home/Bureau/" + codepage::ToUtf8(kLabel) + ".desktop",
            "[Desktop Entry]\nType=Application\nName=" + codepage::ToUtf8(kLabel) +
                "\nExec=/bin/true\nIcon=" + m_icon.string() + "\n");
        fs::permissions(shortcut, fs::perms::owner_exec, fs::perm_options::add);
        std::string items = "[*]\nwallpaper_mode=color\ndesktop_bg=#000000\ndesktop_fg=#ffffff\n"
                            "desktop_shadow=#000000\n";
        if (GetParam().found == Found::InThePositionFile)
            items += "[" + codepage::ToUtf8(kLabel) +
                     ".desktop]\nx=" + std::to_string(kStoredAt.x()) +
                     "\ny=" + std::to_string(kStoredAt.y()) + "\n";
        m_home.Dir().Write("home/.config/pcmanfm/default/desktop-items-0.conf", items);
    }
};

TEST_P(ScaledQuitOnPcmanfm, TheBubblePointsAtTheIcon)
{
    ASSERT_TRUE(m_x.SyncWithWindowManager()) << "no window manager that answers";
    ASSERT_FALSE(m_x.BoxOf(kIconColour)) << "the screen shows the icon's colour already";
    auto environment = QProcessEnvironment::systemEnvironment();
    // PCManFM's GTK 2 shows its accessibles once the bridge module is loaded.
    if (GetParam().found == Found::OverTheAccessibilityBus)
        environment.insert("GTK_MODULES", "gail:atk-bridge");
    RunningProgram manager("pcmanfm", {"--desktop"}, environment);
    ASSERT_TRUE(manager.Started());
    std::optional<QRect> picture;
    ASSERT_TRUE(
        WaitUntil([&] { return (picture = DrawnPicture(m_x)).has_value(); }, kTipPatienceMs))
        << "PCManFM draws no icon";
    if (GetParam().found == Found::InThePositionFile) {
        ASSERT_TRUE(picture->intersects(QRect(kStoredAt, QSize(100, 90))))
            << "PCManFM did not draw the icon where its file puts it";
    }

    // PCManFM may lay its icons out again meanwhile, and its accessibles come a moment after
    // the icons: the quit is tried again until the bubble points at the drawn icon. A busy
    // machine may take long over the probe's start.
    const double scale = std::stod(GetParam().scale);
    const QSize scaledTip(static_cast<int>(std::lround(kTipSize.width() * scale)),
                          static_cast<int>(std::lround(kTipSize.height() * scale)));
    environment.insert("QT_SCALE_FACTOR", GetParam().scale);
    QPoint corner, at;
    QSize size;
    QStringList lines;
    ASSERT_TRUE(WaitUntil(
        [&] {
            ShownTip tip({"exit", QString::fromStdU16String(kLabel)}, environment);
            if (!tip.WaitForLine("shown "))
                return false;
            lines = tip.Lines();
            const QStringList shown =
                lines.filter(QRegularExpression("^shown ")).front().split(' ');
            const auto window = static_cast<xcb_window_t>(shown[1].toULongLong());
            if (!m_x.SyncWithWindowManager())
                return false;
            at = m_x.OnScreen(window);
            size = m_x.SizeOf(window);
            // The corner whose arrow stays is the one the bubble points with.
            corner = QPoint(shown[2] == "1" ? at.x() : at.x() + size.width(),
                            shown[3] == "1" ? at.y() : at.y() + size.height());
            picture = DrawnPicture(m_x);
            return picture && corner.x() >= picture->left() && corner.x() <= picture->right() &&
                   corner.y() >= picture->top() && corner.y() <= picture->bottom() + 24;
        },
        60000))
        << "the bubble of " << size.width() << "x" << size.height() << " at " << at.x() << ","
        << at.y() << " points at " << corner.x() << "," << corner.y() << "; the icon is drawn at "
        << (picture ? picture->x() : -1) << "," << (picture ? picture->y() : -1)
        << "; the probe: " << lines.join(" | ").toStdString();
    // Qt rounds the window's corners, not its size, to device pixels.
    EXPECT_LE(std::abs(size.width() - scaledTip.width()), 1) << size.width();
    EXPECT_LE(std::abs(size.height() - scaledTip.height()), 1) << size.height();
}

INSTANTIATE_TEST_SUITE_P(
    Scales, ScaledQuitOnPcmanfm,
    testing::Values(ScaledQuit{"UnscaledFromTheFile", "1", Found::InThePositionFile},
                    ScaledQuit{"OneAndAHalfFromTheFile", "1.5", Found::InThePositionFile},
                    ScaledQuit{"DoubleFromTheFile", "2", Found::InThePositionFile},
                    ScaledQuit{"UnscaledOverTheBus", "1", Found::OverTheAccessibilityBus},
                    ScaledQuit{"OneAndAHalfOverTheBus", "1.5", Found::OverTheAccessibilityBus},
                    ScaledQuit{"DoubleOverTheBus", "2", Found::OverTheAccessibilityBus}),
    CaseName());

} // namespace
