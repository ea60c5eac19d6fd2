/*
 * Checks the hint that tells the player how to bring the hidden game back, and the two ways of
 * finding where the tray icon is. FromIcon works from the icon's own rectangle, FromWorkArea from
 * the strip that panels leave out of the work area. Both yield a Place, which Text turns into a
 * sentence together with the tray kind. Each function has its own table of cases, run as one test
 * per row.
 */
#include "game_window/RestoreHint.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

using restore_hint::Horizontal;
using restore_hint::Place;
using restore_hint::Rect;
using restore_hint::TrayKind;
using restore_hint::Vertical;

struct TextCase
{
    const char* name;
    TrayKind kind;
    Place place;
    std::u16string text;
};

// GoogleTest finds this overload by the argument's type, so it must stay in the type's namespace;
// without it a failure would not show the row by its name.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class RestoreHintTextTest : public testing::TestWithParam<TextCase>
{
};

TEST_P(RestoreHintTextTest, SaysWhereTheIconIsAndWhichClickBringsTheGameBack)
{
    const auto& c = GetParam();
    EXPECT_EQ(restore_hint::Text(c.kind, c.place), c.text);
}

// XEmbed rows ask for a double click (双击), StatusNotifier rows for a single one (单击). With both
// directions known the text names a corner, with one known a side of the screen, and with neither
// the notification area.
const TextCase kTextCases[] = {
    {"XEmbedBottomRightHasTheGivenWords",
     TrayKind::XEmbed,
     {Vertical::Bottom, Horizontal::Right},
     u"恢复请双击右下角游戏图标。"},
    {"XEmbedTopRight",
     TrayKind::XEmbed,
     {Vertical::Top, Horizontal::Right},
     u"恢复请双击右上角游戏图标。"},
    {"XEmbedBottomLeft",
     TrayKind::XEmbed,
     {Vertical::Bottom, Horizontal::Left},
     u"恢复请双击左下角游戏图标。"},
    {"XEmbedTopLeft",
     TrayKind::XEmbed,
     {Vertical::Top, Horizontal::Left},
     u"恢复请双击左上角游戏图标。"},
    {"StatusNotifierBottomRightAsksForOneClick",
     TrayKind::StatusNotifier,
     {Vertical::Bottom, Horizontal::Right},
     u"恢复请单击右下角游戏图标。"},
    {"StatusNotifierTopPanel",
     TrayKind::StatusNotifier,
     {Vertical::Top, Horizontal::Unknown},
     u"恢复请单击屏幕上方的游戏图标。"},
    {"StatusNotifierBottomPanel",
     TrayKind::StatusNotifier,
     {Vertical::Bottom, Horizontal::Unknown},
     u"恢复请单击屏幕下方的游戏图标。"},
    {"StatusNotifierLeftPanel",
     TrayKind::StatusNotifier,
     {Vertical::Unknown, Horizontal::Left},
     u"恢复请单击屏幕左侧的游戏图标。"},
    {"StatusNotifierRightPanel",
     TrayKind::StatusNotifier,
     {Vertical::Unknown, Horizontal::Right},
     u"恢复请单击屏幕右侧的游戏图标。"},
    {"StatusNotifierNowhereKnown",
     TrayKind::StatusNotifier,
     {},
     u"恢复请单击通知区域中的游戏图标。"},
    {"XEmbedNowhereKnown", TrayKind::XEmbed, {}, u"恢复请双击通知区域中的游戏图标。"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RestoreHintTextTest, testing::ValuesIn(kTextCases), CaseName());

struct IconCase
{
    const char* name;
    Rect screen;
    Rect icon;
    // Empty when the icon's rectangle gives no usable position, which differs from a Place whose
    // directions are unknown.
    std::optional<Place> place;
};

void PrintTo(const IconCase& c, std::ostream* os)
{
    *os << c.name;
}

class RestoreHintFromIconTest : public testing::TestWithParam<IconCase>
{
};

TEST_P(RestoreHintFromIconTest, TakesTheQuarterOfTheScreenThatHoldsTheIcon)
{
    const auto& c = GetParam();
    EXPECT_EQ(restore_hint::FromIcon(c.screen, c.icon), c.place);
}

// The tables below copy these rectangles while they are initialised, so both must be defined
// before them.
const Rect kScreen{0, 0, 1920, 1080};
// A second screen to the right of the first.
const Rect kRightScreen{1920, 0, 1280, 1024};

// The middle of kScreen is (960, 540). An icon at (949, 529) of size 22 has its centre exactly
// there and counts as bottom right; one pixel less each way gives (959, 539), top left. On the
// second screen the position is relative to that screen: centre x 1942 is 22 pixels in from 1920,
// hence left. On kScreen the same x lies beyond the width of 1920, so there is no place.
const IconCase kIconCases[] = {
    {"TrayerAtTheBottomRight",
     kScreen,
     {1896, 1056, 24, 24},
     Place{Vertical::Bottom, Horizontal::Right}},
    {"PanelAtTheTopRight", kScreen, {1800, 2, 22, 22}, Place{Vertical::Top, Horizontal::Right}},
    {"PanelAtTheBottomLeft",
     kScreen,
     {40, 1056, 24, 24},
     Place{Vertical::Bottom, Horizontal::Left}},
    {"VerticalPanelAtTheLeftTop",
     kScreen,
     {2, 300, 24, 24},
     Place{Vertical::Top, Horizontal::Left}},
    // The centre decides: an icon across the middle line is where most of it is, and a centre
    // on the line itself counts as past it.
    {"CentreJustPastTheMiddle",
     kScreen,
     {950, 530, 22, 22},
     Place{Vertical::Bottom, Horizontal::Right}},
    {"CentreOnTheMiddle", kScreen, {949, 529, 22, 22}, Place{Vertical::Bottom, Horizontal::Right}},
    {"CentreJustBeforeTheMiddle",
     kScreen,
     {948, 528, 22, 22},
     Place{Vertical::Top, Horizontal::Left}},
    {"OnTheSecondScreensBottomLeft",
     kRightScreen,
     {1930, 1000, 24, 24},
     Place{Vertical::Bottom, Horizontal::Left}},
    {"NotEmbeddedYet", kScreen, {0, 0, 0, 0}, std::nullopt},
    {"OffTheScreen", kScreen, {1930, 10, 24, 24}, std::nullopt},
    {"NoScreen", {0, 0, 0, 0}, {10, 10, 24, 24}, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Cases, RestoreHintFromIconTest, testing::ValuesIn(kIconCases), CaseName());

struct WorkAreaCase
{
    const char* name;
    Rect screen;
    Rect workArea;
    Place place;
};

void PrintTo(const WorkAreaCase& c, std::ostream* os)
{
    *os << c.name;
}

class RestoreHintFromWorkAreaTest : public testing::TestWithParam<WorkAreaCase>
{
};

TEST_P(RestoreHintFromWorkAreaTest, TakesTheOnlyEdgeThePanelsReserve)
{
    const auto& c = GetParam();
    EXPECT_EQ(restore_hint::FromWorkArea(c.screen, c.workArea), c.place);
}

// A place comes out only when exactly one edge is reserved. TopPanel starts at 27 and 27 + 1053 =
// 1080, so just the top is taken; with two panels 24 + 1032 = 1056 leaves 24 pixels at the bottom
// as well, and the answer stays open. An empty work area also gives no direction rather than four
// reserved edges.
const WorkAreaCase kWorkAreaCases[] = {
    {"TopPanel", kScreen, {0, 27, 1920, 1053}, {Vertical::Top, Horizontal::Unknown}},
    {"BottomPanel", kScreen, {0, 0, 1920, 1036}, {Vertical::Bottom, Horizontal::Unknown}},
    {"LeftPanel", kScreen, {48, 0, 1872, 1080}, {Vertical::Unknown, Horizontal::Left}},
    {"RightPanel", kScreen, {0, 0, 1872, 1080}, {Vertical::Unknown, Horizontal::Right}},
    // MATE's two panels: the tray may be in either.
    {"TopAndBottomPanels", kScreen, {0, 24, 1920, 1032}, {}},
    {"TopPanelAndLeftDock", kScreen, {64, 27, 1856, 1053}, {}},
    {"NoPanelReservesAStrip", kScreen, kScreen, {}},
    {"TopPanelOnTheSecondScreen",
     kRightScreen,
     {1920, 30, 1280, 994},
     {Vertical::Top, Horizontal::Unknown}},
    {"NoWorkArea", kScreen, {0, 0, 0, 0}, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, RestoreHintFromWorkAreaTest, testing::ValuesIn(kWorkAreaCases),
                         CaseName());

} // namespace
