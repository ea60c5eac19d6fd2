/*
 * Checks which window part the launcher reports for a screen point, and so whether dragging there
 * resizes or moves it. The strips are the last two pixel columns and rows. Each row of the table
 * is one point against one of two window positions, the second with negative coordinates.
 */
#include "launcher/LauncherHitTest.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

using game::Bounds;
using game::HitTestAnswer;
using launch::LauncherHitTest;

struct HitCase
{
    // Forms the end of the test's name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* name;
    std::int32_t x, y;
    Bounds window;
    HitTestAnswer expected;

    friend void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }
};

// Centred on a 1920 x 1080 primary monitor, and on a monitor left of and above it.
const Bounds kCentred{320, 156, 1280, 768};
// Right and bottom edges lie at -1400 + 1280 = -120 and -800 + 768 = -32, so the strips begin at
// -122 and -34.
const Bounds kUpperLeft{-1400, -800, 1280, 768};

// For the centred window the edges are 1600 and 924: x 1598 is in the right strip, 1597 is not.
// Top and left have no strips and move the window.
const HitCase kHitCases[] = {
    {"BottomRightCorner", 1598, 922, kCentred, HitTestAnswer::HTBOTTOMRIGHT},
    {"RightStrip", 1598, 500, kCentred, HitTestAnswer::HTRIGHT},
    {"RightStripAtTheTop", 1599, 156, kCentred, HitTestAnswer::HTRIGHT},
    {"BottomStrip", 900, 922, kCentred, HitTestAnswer::HTBOTTOM},
    {"BottomStripAtTheLeft", 320, 923, kCentred, HitTestAnswer::HTBOTTOM},
    {"InsideMoves", 900, 500, kCentred, HitTestAnswer::HTCAPTION},
    {"TopLeftCornerMoves", 320, 156, kCentred, HitTestAnswer::HTCAPTION},
    {"BesideRightStrip", 1597, 921, kCentred, HitTestAnswer::HTCAPTION},
    {"LeftOfWindow", 319, 500, kCentred, HitTestAnswer::Default},
    {"AboveWindow", 900, 155, kCentred, HitTestAnswer::Default},
    {"UpperLeftBottomRightCorner", -122, -34, kUpperLeft, HitTestAnswer::HTBOTTOMRIGHT},
    {"UpperLeftRightStrip", -122, -500, kUpperLeft, HitTestAnswer::HTRIGHT},
    {"UpperLeftBottomStrip", -700, -34, kUpperLeft, HitTestAnswer::HTBOTTOM},
    {"UpperLeftInsideMoves", -700, -500, kUpperLeft, HitTestAnswer::HTCAPTION},
    {"UpperLeftTopLeftCornerMoves", -1400, -800, kUpperLeft, HitTestAnswer::HTCAPTION},
    {"UpperLeftBesideRightStrip", -123, -35, kUpperLeft, HitTestAnswer::HTCAPTION},
    {"UpperLeftLeftOfWindow", -1401, -500, kUpperLeft, HitTestAnswer::Default},
    {"UpperLeftAboveWindow", -700, -801, kUpperLeft, HitTestAnswer::Default},
};

class LauncherHitTestTest : public testing::TestWithParam<HitCase>
{
};

TEST_P(LauncherHitTestTest, Answers)
{
    const auto& c = GetParam();
    EXPECT_EQ(LauncherHitTest(c.x, c.y, c.window), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Points, LauncherHitTestTest, testing::ValuesIn(kHitCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
