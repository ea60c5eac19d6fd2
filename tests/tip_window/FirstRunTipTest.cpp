#include "IconDesktopTest.h"
#include "game_window/DesktopIconSearch.h"
#include "platform/codepage/Utf8.h"
#include "platform/desktop/AccessibilityBus.h"
#include "platform/desktop/DesktopIconSources.h"
#include "platform/desktop/DesktopServices.h"
#include "platform/desktop/GioMetadata.h"
#include "support/CaseName.h"
#include "support/RunningProgram.h"

#include <QApplication>
#include <QScreen>
#include <gtest/gtest.h>
#include <ostream>

// A player's first quit: the desktop icon manager has placed the program's icon itself and
// stored no position for it, so only the manager knows where the icon is, and tells over the
// accessibility bus. The bubble, the real close-tip window, must point at that icon, and still
// at it once the player has dragged the icon elsewhere.
namespace {

using namespace tip_on_screen;
using namespace std::chrono_literals;

struct IconManager
{
    const char* name;
    QString program;
    QStringList arguments;
    std::vector<std::pair<QString, QString>> environment;
    bool storesTheFirstPlace; // caja records where it placed an icon itself
};

std::string Text(const std::optional<QRect>& box)
{
    if (!box)
        return "nowhere";
    return std::to_string(box->width()) + "x" + std::to_string(box->height()) + "+" +
           std::to_string(box->x()) + "+" + std::to_string(box->y());
}

std::string Text(const std::vector<desktop::DesktopIcon>& icons)
{
    std::string text;
    for (const auto& icon : icons)
        text += codepage::ToUtf8(icon.label) + " at " + std::to_string(icon.x) + "," +
                std::to_string(icon.y) + "; ";
    return text;
}

void PrintTo(const IconManager& m, std::ostream* os)
{
    *os << m.name;
}

class FirstRunOnAnIconManager : public IconDesktopTest<IconManager>
{
protected:
    void SetUp() override
    {
        IconDesktopTest::SetUp();
        if (HasFatalFailure())
            return;
        static int argc = 1;
        static char name[] = "first_run_tip_test";
        static char* argv[] = {name, nullptr};
        static QApplication app(argc, argv);

        m_services = desktop::CreateDesktopServices(codepage::FromUtf8(m_icon.string()));
        m_services->CreateShortcutFile(u"/bin/true", u"Korvalin", kLabel);
        // A plain black desktop for PCManFM; nothing about the icon.
        m_home.Dir().Write("home/.config/pcmanfm/default/desktop-items-0.conf",
                           "[*]\nwallpaper_mode=color\ndesktop_bg=#000000\ndesktop_fg=#ffffff\n"
                           "desktop_shadow=#000000\n");
    }

    // Where the exit sequence puts the bubble: beside the first icon with our label; nothing when
    // no icon has it.
    std::optional<icon_search::TipPlacement> Placement(QPoint* anchor)
    {
        const auto icons = m_services->DesktopIcons();
        const auto found = icon_search::FindDesktopIcon(kLabel, icons, {});
        if (!found.found)
            return std::nullopt;
        *anchor = QPoint(found.x, found.y) +
                  QPoint(icon_search::kAnchorOffset, icon_search::kAnchorOffset);
        const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
        return icon_search::PlaceTip(found.x, found.y, work.width(), work.height(),
                                     kTipSize.width(), kTipSize.height());
    }

    // The point the bubble points at lies on the drawn icon, across its picture, between the
    // picture's top and just below it, where the label begins; then the bubble is shown where it
    // was placed. The manager may lay its icons out again meanwhile (when the trash appears).
    void ExpectTheBubbleAtTheIcon()
    {
        QPoint anchor;
        std::optional<QRect> picture;
        std::optional<icon_search::TipPlacement> placement;
        ASSERT_TRUE(WaitUntil(
            [&] {
                placement = Placement(&anchor);
                picture = DrawnPicture(m_x);
                return placement && picture && anchor.x() >= picture->left() &&
                       anchor.x() <= picture->right() && anchor.y() >= picture->top() &&
                       anchor.y() <= picture->bottom() + 24;
            },
            kTipPatienceMs))
            << "the bubble would point at " << anchor.x() << "," << anchor.y()
            << ", the icon is drawn at " << Text(picture)
            << "; the desktop's icons: " << Text(m_services->DesktopIcons());
        // Each search is given the exit's 150 ms; on a busy machine the manager may take longer
        // to answer a walk now and then, so the search is asked again until one finds the icon.
        EXPECT_TRUE(WaitUntil(
            [] {
                const auto shown = desktop::AccessibleDesktopIcons({{0, 0, 1920, 1080}}, 150ms);
                return std::any_of(shown.begin(), shown.end(),
                                   [](const desktop::DesktopIcon& i) { return i.label == kLabel; });
            },
            kTipPatienceMs))
            << "the manager does not show the icon over the accessibility bus";

        ShownTip tip({placement->left, placement->top}, placement->fitsRight, placement->fitsBelow);
        const xcb_window_t window = tip.Shown();
        ASSERT_NE(window, 0u) << "the bubble was kept hidden";
        ASSERT_TRUE(m_x.SyncWithWindowManager());
        const QPoint at = m_x.OnScreen(window);
        EXPECT_EQ(at, QPoint(placement->left, placement->top));
        // The corner of the bubble whose arrow stays is the one on the anchor.
        const QPoint corner(placement->fitsRight ? at.x() : at.x() + kTipSize.width(),
                            placement->fitsBelow ? at.y() : at.y() + kTipSize.height());
        EXPECT_EQ(corner, anchor);
    }

    std::unique_ptr<desktop::DesktopServices> m_services;
};

TEST_P(FirstRunOnAnIconManager, TheBubblePointsAtTheIconTheManagerPlacedAndAfterADrag)
{
    ASSERT_TRUE(m_x.SyncWithWindowManager()) << "no window manager that answers";
    ASSERT_FALSE(m_x.BoxOf(kIconColour)) << "the screen shows the icon's colour already";
    auto environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : GetParam().environment)
        environment.insert(name, value);
    RunningProgram manager(GetParam().program, GetParam().arguments, environment);
    ASSERT_TRUE(manager.Started());
    std::optional<QRect> picture;
    ASSERT_TRUE(
        WaitUntil([&] { return (picture = DrawnPicture(m_x)).has_value(); }, kTipPatienceMs))
        << "the icon manager draws no icon";

    if (!GetParam().storesTheFirstPlace) {
        // Nothing but the manager itself knows where the icon is.
        const auto stored = desktop::CollectIcons(
            desktop::StandardIconSources(m_home.Desktop(), m_home.Config(),
                                         [&] {
                                             return desktop::GioMetadataRead(m_home.Desktop())
                                                 .Take(std::chrono::steady_clock::now() + 10s);
                                         }),
            {{{0, 0, 1920, 1080}}, {0, 0, 1920, 1080}});
        for (const auto& icon : stored)
            ASSERT_NE(icon.label, kLabel) << "a position was stored for the icon";
    }
    ExpectTheBubbleAtTheIcon();

    picture = DrawnPicture(m_x);
    ASSERT_TRUE(picture);
    const QPoint from = picture->center(), to(900, 500);
    Xdotool({"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1"});
    for (int step = 1; step <= 10; ++step) {
        const QPoint at = from + (to - from) * step / 10;
        Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
    }
    Xdotool({"mouseup", "1"});
    // A click on the bare desktop leaves the icon unselected, in its own colours; the manager
    // may take a click that comes early as part of the drop.
    ASSERT_TRUE(WaitUntil(
        [&] {
            Xdotool({"mousemove", "1500", "900", "click", "1"});
            picture = DrawnPicture(m_x);
            return picture && picture->top() > from.y() + 100;
        },
        kTipPatienceMs))
        << "the drag did not move the icon";
    // The icon settles where the manager puts it after the drop.
    std::optional<QRect> before;
    ASSERT_TRUE(WaitUntil(
        [&] {
            before = picture;
            picture = DrawnPicture(m_x);
            return picture && picture == before;
        },
        kTipPatienceMs));
    ExpectTheBubbleAtTheIcon();
}

INSTANTIATE_TEST_SUITE_P(
    Managers, FirstRunOnAnIconManager,
    testing::Values(IconManager{"Caja", "caja", {"-n", "--force-desktop"}, {}, true},
                    // PCManFM's GTK 2 shows its accessibles once the bridge module is loaded.
                    IconManager{"PcmanfmWithTheAccessibilityBridge",
                                "pcmanfm",
                                {"--desktop"},
                                {{"GTK_MODULES", "gail:atk-bridge"}},
                                false}),
    CaseName());

} // namespace
