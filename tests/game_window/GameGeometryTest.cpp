/*
 * Checks the arithmetic that places the game window: its scaled size, its size modes, the
 * browser's overhang and the zones of its frame. Tables of named cases feed the parameterized
 * tests, which make one call per case and compare the whole result; two plain tests cover the
 * toggle sequence and the browser's bounds. The functions take work areas and screen points as
 * plain numbers, so no window or display is needed. The hit test table serves two tests, one in
 * normal size and one with the window filling the work area.
 */
#include "game_window/GameGeometry.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

using game::Bounds;
using game::FitBrowser;
using game::GameHitTest;
using game::HitTestAnswer;
using game::ScaledSize;
using game::SetSizeMode;
using game::Size;
using game::SizeModeResult;

struct ScaledSizeCase
{
    const char* name;
    std::int32_t workWidth, workHeight;
    Size expected;

    // GoogleTest finds this through the argument's type and prints the case's name in its messages
    // instead of the raw bytes of the struct.
    friend void PrintTo(const ScaledSizeCase& c, std::ostream* os) { *os << c.name; }
};

class ScaledSizeTest : public testing::TestWithParam<ScaledSizeCase>
{
};

// The product is cut, not rounded: 1920 times the float nearest to 0.9 is about 1727.99995 and
// gives 1727, where rounding would give 1728.
TEST_P(ScaledSizeTest, TruncatesTheExactProductWithTheFloatFactor)
{
    const auto& c = GetParam();
    EXPECT_EQ(ScaledSize(c.workWidth, c.workHeight), c.expected);
}

// The factor is just below 0.9: a side whose tenth is whole loses one pixel, which a product
// rounded to float, or formed with the decimal 0.9, would keep.
const ScaledSizeCase kScaledSizeCases[] = {
    {"FullHdWorkArea", 1920, 1040, {1727, 935}},
    {"LaptopWorkArea", 1366, 728, {1229, 655}},
    {"UltraHdWorkArea", 3840, 2110, {3455, 1898}},
    {"TenAndTwenty", 10, 20, {8, 17}},
    {"Empty", 0, 0, {0, 0}},
    // Here a product in double precision rounds up to the next whole pixel.
    {"SideBeyondDoublePrecision", 1195376645, 1, {1075838951, 0}},
};

// GoogleTest stops the run if two cases of a suite get the same name or a name holds anything but
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(WorkAreas, ScaledSizeTest, testing::ValuesIn(kScaledSizeCases),
                         CaseName());

// fullWorkArea is the state before the call, while the flag inside expected is the state after it.
struct SizeModeCase
{
    const char* name;
    int mode;
    bool fullWorkArea;
    std::int32_t workWidth, workHeight;
    SizeModeResult expected;

    friend void PrintTo(const SizeModeCase& c, std::ostream* os) { *os << c.name; }
};

// Bounds that no computed result in the table equals, so a case that expects them shows that the
// current bounds were passed through untouched.
const Bounds kCurrent{40, 30, 800, 600};

class SetSizeModeTest : public testing::TestWithParam<SizeModeCase>
{
};

TEST_P(SetSizeModeTest, GivesTheBoundsAndTheFlag)
{
    const auto& c = GetParam();
    EXPECT_EQ(SetSizeMode(c.mode, c.fullWorkArea, c.workWidth, c.workHeight, kCurrent), c.expected);
}

// Mode 0 gives the normal size, 1 the whole work area, 2 the opposite of the flag; the other
// values tried keep both bounds and flag. The normal bounds are centred with halves cut: (1920 -
// 1727) / 2 gives 96 and (1040 - 935) / 2 gives 52.
const SizeModeCase kSizeModeCases[] = {
    {"NormalFullHd", 0, false, 1920, 1040, {{96, 52, 1727, 935}, false}},
    {"NormalLaptop", 0, false, 1366, 728, {{68, 36, 1229, 655}, false}},
    {"NormalLeavesTheWholeWorkArea", 0, true, 1920, 1040, {{96, 52, 1727, 935}, false}},
    {"WholeWorkAreaAtTheScreenOrigin", 1, false, 1920, 1040, {{0, 0, 1920, 1040}, true}},
    {"WholeWorkAreaAgain", 1, true, 1366, 728, {{0, 0, 1366, 728}, true}},
    {"ToggleFromNormal", 2, false, 1920, 1040, {{0, 0, 1920, 1040}, true}},
    {"ToggleFromWholeWorkArea", 2, true, 1920, 1040, {{96, 52, 1727, 935}, false}},
    {"UnknownModeKeepsNormal", 3, false, 1920, 1040, {kCurrent, false}},
    {"UnknownModeKeepsWholeWorkArea", -1, true, 1920, 1040, {kCurrent, true}},
};

INSTANTIATE_TEST_SUITE_P(Modes, SetSizeModeTest, testing::ValuesIn(kSizeModeCases), CaseName());

TEST(SetSizeMode, ToggleAlternatesBetweenNormalAndWholeWorkArea)
{
    const SizeModeResult normal{{96, 52, 1727, 935}, false};
    const SizeModeResult whole{{0, 0, 1920, 1040}, true};
    // Starts at 0, 0 although the normal place is 96, 52: the second toggle must compute the place
    // from the work area and not bring back the bounds held before. The second round then starts
    // from the computed bounds.
    SizeModeResult state{{0, 0, 1727, 935}, false};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        state = SetSizeMode(2, state.fullWorkArea, 1920, 1040, state.bounds);
        EXPECT_EQ(state, whole);
        state = SetSizeMode(2, state.fullWorkArea, 1920, 1040, state.bounds);
        EXPECT_EQ(state, normal);
    }
}

// The browser starts 2 pixels left of and above the panel and is 6 larger each way, so it ends 4
// beyond the right and bottom edges: -2 + 1210 = 1208 for a width of 1204. An empty panel still
// gives 6 by 6.
TEST(FitBrowser, ReachesBeyondThePanelOnEverySide)
{
    EXPECT_EQ(FitBrowser(1204, 638), (Bounds{-2, -2, 1210, 644}));
    EXPECT_EQ(FitBrowser(0, 0), (Bounds{-2, -2, 6, 6}));
}

struct HitCase
{
    const char* name;
    std::int32_t x, y;
    Bounds window;
    HitTestAnswer expected;

    friend void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }
};

// The right and bottom edges are exclusive: 100 + 1000 = 1100 and 100 + 800 = 900, so the last
// pixel inside is 1099, 899.
const Bounds kWindow{100, 100, 1000, 800};
// On a monitor left of the primary one, and on one above it.
const Bounds kLeftWindow{-1500, 100, 1000, 800};
// Its bottom edge is at -900 + 800 = -100, so y = -102 is row 798, the same row as y = 898 in
// kWindow.
const Bounds kUpperWindow{100, -900, 1000, 800};
// At the lowest corner a 16-bit screen position can name.
const Bounds kCornerWindow{-32768, -32768, 1000, 800};

// Between the corners, row 0 moves the window and rows 1 and 2 resize it. The caption strip
// reaches row 30, so y = 130 still moves and y = 131 is left to the window. Columns 0 to 2 resize
// at the left, and corners win over the caption, even on row 0.
const HitCase kHitCases[] = {
    {"TopLeftCorner", 100, 100, kWindow, HitTestAnswer::HTTOPLEFT},
    {"TopRowMoves", 500, 100, kWindow, HitTestAnswer::HTCAPTION},
    {"SecondRowResizesUpward", 500, 101, kWindow, HitTestAnswer::HTTOP},
    {"ThirdRowResizesUpward", 500, 102, kWindow, HitTestAnswer::HTTOP},
    {"LeftColumn", 100, 500, kWindow, HitTestAnswer::HTLEFT},
    {"ThirdLeftColumn", 102, 500, kWindow, HitTestAnswer::HTLEFT},
    {"RightColumns", 1098, 500, kWindow, HitTestAnswer::HTRIGHT},
    {"BottomRightCorner", 1098, 898, kWindow, HitTestAnswer::HTBOTTOMRIGHT},
    {"BottomLeftCorner", 101, 898, kWindow, HitTestAnswer::HTBOTTOMLEFT},
    {"BottomRows", 500, 899, kWindow, HitTestAnswer::HTBOTTOM},
    {"TopRightCorner", 1098, 100, kWindow, HitTestAnswer::HTTOPRIGHT},
    {"TopLeftCornerZoneOnSecondRow", 102, 102, kWindow, HitTestAnswer::HTTOPLEFT},
    {"CaptionStripEnd", 500, 130, kWindow, HitTestAnswer::HTCAPTION},
    {"BelowCaptionStrip", 500, 131, kWindow, HitTestAnswer::Default},
    {"InsideBesideLeftColumn", 103, 500, kWindow, HitTestAnswer::Default},
    {"LeftOfWindow", 99, 500, kWindow, HitTestAnswer::Default},
    {"LeftMonitorLeftColumn", -1500, 500, kLeftWindow, HitTestAnswer::HTLEFT},
    {"LeftMonitorRightColumns", -501, 500, kLeftWindow, HitTestAnswer::HTRIGHT},
    {"LeftMonitorTopRow", -1000, 100, kLeftWindow, HitTestAnswer::HTCAPTION},
    {"LeftMonitorSecondRow", -1000, 101, kLeftWindow, HitTestAnswer::HTTOP},
    {"LeftMonitorInside", -1000, 500, kLeftWindow, HitTestAnswer::Default},
    {"LeftMonitorLeftOfWindow", -1501, 500, kLeftWindow, HitTestAnswer::Default},
    {"UpperMonitorTopRow", 500, -900, kUpperWindow, HitTestAnswer::HTCAPTION},
    {"UpperMonitorSecondRow", 500, -899, kUpperWindow, HitTestAnswer::HTTOP},
    {"UpperMonitorBottomRows", 500, -102, kUpperWindow, HitTestAnswer::HTBOTTOM},
    {"UpperMonitorCaptionStrip", 500, -870, kUpperWindow, HitTestAnswer::HTCAPTION},
    {"LowestCornerTopLeft", -32768, -32768, kCornerWindow, HitTestAnswer::HTTOPLEFT},
    {"LowestCornerBottomRight", -31770, -31970, kCornerWindow, HitTestAnswer::HTBOTTOMRIGHT},
};

class GameHitTestTest : public testing::TestWithParam<HitCase>
{
};

TEST_P(GameHitTestTest, AnswersInNormalSize)
{
    const auto& c = GetParam();
    EXPECT_EQ(GameHitTest(c.x, c.y, c.window, false), c.expected);
}

// The same points as above, so those that resize or move in normal size prove that the flag alone
// turns the frame off.
TEST_P(GameHitTestTest, LeavesEveryPointToTheWindowWhileFillingTheWorkArea)
{
    const auto& c = GetParam();
    EXPECT_EQ(GameHitTest(c.x, c.y, c.window, true), HitTestAnswer::Default);
}

INSTANTIATE_TEST_SUITE_P(Points, GameHitTestTest, testing::ValuesIn(kHitCases), CaseName());

} // namespace
