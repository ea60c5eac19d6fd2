/*
 * Checks the arithmetic that places a 350 x 133 tip beside an icon or, without one, in the work
 * area's corner, and the label search that supplies the icon's position. The search takes two
 * lists, the labels as they are and the same icons under their legacy forms; the second counts
 * only when the first has no match.
 */
#include "game_window/DesktopIconSearch.h"

#include "platform/codepage/LegacyCodePage.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

using desktop::DesktopIcon;
using icon_search::IconLookup;
using icon_search::TipPlacement;

struct PlaceCase
{
    const char* name;
    std::int32_t x, y, workWidth, workHeight;
    TipPlacement expected;
};

void PrintTo(const PlaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlaceTipTest : public testing::TestWithParam<PlaceCase>
{
};

TEST_P(PlaceTipTest, PutsTheFittingCornerOnTheAnchor)
{
    const auto& c = GetParam();
    // The anchor lies 50 pixels right of and below the icon's position. The tip extends right of
    // it while x + 50 + 350 stays within the work width: 1520 gives exactly 1920 and fits, 1521
    // gives 1921, so the left edge becomes 1521 + 50 - 350 = 1221. The height works the same way
    // with 133.
    EXPECT_EQ(icon_search::PlaceTip(c.x, c.y, c.workWidth, c.workHeight, 350, 133), c.expected);
}

// Results are not clamped to the work area: x 3000 gives 2700 on a width of 1920. In the last row
// x + 50 leaves the 32-bit range although the final value fits, so the sum needs a wider type.
const PlaceCase kPlaceCases[] = {
    {"FitsBoth", 20, 10, 1920, 1040, {70, 60, true, true}},
    {"FitsNeither", 1800, 950, 1920, 1040, {1500, 867, false, false}},
    {"ExactlyFitsRight", 1520, 10, 1920, 1040, {1570, 60, true, true}},
    {"OnePixelTooFarRight", 1521, 10, 1920, 1040, {1221, 60, false, true}},
    {"ExactlyFitsBelow", 20, 857, 1920, 1040, {70, 907, true, true}},
    {"OnePixelTooLow", 20, 858, 1920, 1040, {70, 775, true, false}},
    {"SmallWorkArea", 1250, 650, 1366, 728, {950, 567, false, false}},
    {"BeyondTheWorkArea", 3000, -200, 1920, 1040, {2700, -150, false, true}},
    {"HugeValuesDoNotOverflow",
     INT32_MAX - 10,
     INT32_MIN + 10,
     1920,
     1040,
     {static_cast<std::int32_t>(std::int64_t{INT32_MAX} - 10 + 50 - 350), INT32_MIN + 60, false,
      true}},
};

INSTANTIATE_TEST_SUITE_P(Corners, PlaceTipTest, testing::ValuesIn(kPlaceCases), CaseName());

TEST(PlaceTipWithoutIcon, PutsTheBottomRightCornerOnTheWorkAreasCorner)
{
    struct
    {
        const char* name;
        desktop::ScreenRect workArea;
        TipPlacement expected;
    } const cases[] = {
        {"PanelAtTheBottom", {0, 0, 1920, 1040}, {1570, 907, false, false}},
        {"SmallScreen", {0, 0, 1366, 728}, {1016, 595, false, false}},
        // A 28-pixel panel at the top: the corner stays at the screen's bottom edge.
        {"PanelAtTheTop", {0, 28, 1920, 1052}, {1570, 947, false, false}},
        {"PanelsAtTheLeftAndTop", {48, 28, 1872, 1024}, {1570, 919, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The work area's origin counts here: with the panel at the top, 28 + 1052 - 133 = 947.
        // Both flags are false because the tip lies left of and above that corner.
        EXPECT_EQ(icon_search::PlaceTipWithoutIcon(c.workArea, 350, 133), c.expected);
    }
}

struct FindCase
{
    const char* name;
    std::u16string label;
    std::vector<DesktopIcon> firstPass;
    std::vector<DesktopIcon> secondPass;
    IconLookup expected;
};

void PrintTo(const FindCase& c, std::ostream* os)
{
    *os << c.name;
}

class FindDesktopIconTest : public testing::TestWithParam<FindCase>
{
};

TEST_P(FindDesktopIconTest, TakesTheFirstExactMatch)
{
    const auto& c = GetParam();
    EXPECT_EQ(icon_search::FindDesktopIcon(c.label, c.firstPass, c.secondPass), c.expected);
}

// An empty expected value means that no icon was found.
const FindCase kFindCases[] = {
    {"OnlyIcon", u"Korvalin", {{u"Korvalin", 10, 20}}, {}, {true, 10, 20}},
    {"LowerIndexWins",
     u"Korvalin",
     {{u"Other", 1, 1}, {u"Korvalin", 10, 20}, {u"Korvalin", 30, 40}},
     {},
     {true, 10, 20}},
    {"FirstPassBeatsSecond",
     u"Korvalin",
     {{u"x", 0, 0}, {u"Korvalin", 10, 20}},
     {{u"Korvalin", 30, 40}},
     {true, 10, 20}},
    {"SecondPassWhenFirstHasNone",
     u"游戏?",
     {{u"游戏😀", 10, 20}},
     {{u"游戏?", 10, 20}},
     {true, 10, 20}},
    {"SecondPassLowerIndexWins", u"K", {}, {{u"K", 1, 2}, {u"K", 3, 4}}, {true, 1, 2}},
    {"CaseDiffers", u"Korvalin", {{u"korvalin", 10, 20}, {u"KORVALIN", 1, 1}}, {}, {}},
    {"LabelLonger", u"Korvalin", {{u"Korvalin.desktop", 10, 20}}, {}, {}},
    {"LabelShorter", u"Korvalin", {{u"Korval", 10, 20}}, {}, {}},
    {"TrailingSpace", u"Korvalin", {{u"Korvalin ", 10, 20}}, {}, {}},
    {"NoIcons", u"Korvalin", {}, {}, {}},
    {"EmptyNameMatchesEmptyLabel", u"", {{u"a", 1, 1}, {u"", 5, 6}}, {}, {true, 5, 6}},
};

INSTANTIATE_TEST_SUITE_P(Labels, FindDesktopIconTest, testing::ValuesIn(kFindCases), CaseName());

TEST(LegacyLabels, GiveEachLabelAsItsLegacyFormReads)
{
    // The emoji has no legacy form and turns into a single question mark. Positions and order must
    // stay, since the lower index wins in the second pass too.
    std::vector<DesktopIcon> icons{{u"游戏😀", 1, 2}, {u"Korvalin", 3, 4}};
    EXPECT_EQ(icon_search::LegacyLabels(icons),
              (std::vector<DesktopIcon>{{u"游戏?", 1, 2}, {u"Korvalin", 3, 4}}));
}

// A name formed through the legacy code page from a file name it cannot hold exactly.
TEST(FindDesktopIcon, FindsALabelOnlyItsLegacyFormMatches)
{
    // The round trip puts a question mark in place of the emoji, so the name differs from the real
    // label and only the second list can match it.
    auto name = codepage::FromLegacy(codepage::ToLegacy(u"开始游戏😀"));
    std::vector<DesktopIcon> icons{{u"开始游戏😀", 600, 400}};
    EXPECT_EQ(icon_search::FindDesktopIcon(name, icons, icon_search::LegacyLabels(icons)),
              (IconLookup{true, 600, 400}));
}

} // namespace
