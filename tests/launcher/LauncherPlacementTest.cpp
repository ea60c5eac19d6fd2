#include "launcher/LauncherPlacement.h"

#include <gtest/gtest.h>
#include <ostream>

namespace game {

void PrintTo(const Bounds& b, std::ostream* os)
{
    *os << b.width << "x" << b.height << "+" << b.left << "+" << b.top;
}

} // namespace game

namespace {

using game::Bounds;

struct PlacementCase
{
    const char* name;
    Bounds screen;
    Bounds workArea;
    Bounds placed;
};

void PrintTo(const PlacementCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlaceLauncher : public testing::TestWithParam<PlacementCase>
{
};

TEST_P(PlaceLauncher, KeepsWhatMattersInsideTheWorkArea)
{
    EXPECT_EQ(launch::PlaceLauncher(GetParam().screen, GetParam().workArea), GetParam().placed);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, PlaceLauncher,
    testing::Values(
        // Room enough: centred on the screen, as a window manager centres it.
        PlacementCase{"FullHdWithABottomPanel",
                      {0, 0, 1920, 1080},
                      {0, 0, 1920, 1052},
                      {320, 156, 1280, 768}},
        PlacementCase{"OddMarginRoundsAsTheMiddlePixels",
                      {0, 0, 1365, 1081},
                      {0, 0, 1365, 1081},
                      {43, 157, 1280, 768}},
        // The centred window would reach under a tall bottom panel: it moves up, not further.
        PlacementCase{
            "TallBottomPanelPushesUp", {0, 0, 1920, 900}, {0, 0, 1920, 800}, {320, 32, 1280, 768}},
        // 1266 columns beside a left panel: the see-through columns at the window's left may go
        // under the panel, so the centred window stays.
        PlacementCase{"LeftPanelTakesTheSeeThroughColumns",
                      {0, 0, 1366, 1080},
                      {100, 0, 1266, 1080},
                      {43, 156, 1280, 768}},
        PlacementCase{"WideLeftPanelPushesRight",
                      {0, 0, 1366, 1080},
                      {150, 0, 1216, 1080},
                      {73, 156, 1280, 768}},
        // 1366 x 768 with a 27-pixel top panel: 741 rows for the 768 of the window. The 88
        // see-through rows at its top go under the panel; the artwork stays whole on the screen.
        PlacementCase{
            "TopPanelOnAShortScreen", {0, 0, 1366, 768}, {0, 27, 1366, 741}, {43, 0, 1280, 768}},
        // A bottom panel on the same screen: the see-through rows leave the screen at the top.
        PlacementCase{"BottomPanelOnAShortScreen",
                      {0, 0, 1366, 768},
                      {0, 0, 1366, 728},
                      {43, -40, 1280, 768}},
        // 650 rows: too few for the 680 of the artwork, enough for the 637 of the controls;
        // the lower decoration leaves the work area.
        PlacementCase{
            "OnlyTheControlsFit", {0, 0, 1366, 700}, {0, 50, 1366, 650}, {43, -34, 1280, 768}},
        // Fewer rows than the controls need: the title and the buttons stay at the top.
        PlacementCase{
            "NotEvenTheControlsFit", {0, 0, 1024, 600}, {0, 24, 1024, 576}, {-136, -64, 1280, 768}},
        // 1024 columns: the see-through columns at the left leave the screen, then the right
        // decoration; the controls, from column 136 to 1215, need 1079 and do not fit either.
        PlacementCase{"NarrowScreenKeepsTheLeftOfTheControls",
                      {0, 0, 1024, 768},
                      {0, 0, 1024, 768},
                      {-136, 0, 1280, 768}},
        PlacementCase{"SecondaryOriginCounts",
                      {1920, 0, 1366, 768},
                      {1920, 27, 1366, 741},
                      {1963, 0, 1280, 768}}),
    [](const auto& row) { return std::string(row.param.name); });

struct AxisCase
{
    const char* name;
    std::int32_t preferred;
    launch::Span workArea;
    std::int32_t placed;
};

void PrintTo(const AxisCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlaceOnAxis : public testing::TestWithParam<AxisCase>
{
};

// A 100-long window with artwork from 10 to 100 and controls from 20 to 80.
TEST_P(PlaceOnAxis, TriesTheWindowThenTheArtworkThenTheControls)
{
    const launch::AxisLayout window{100, {10, 100}, {20, 80}};
    EXPECT_EQ(launch::PlaceOnAxis(GetParam().preferred, GetParam().workArea, window),
              GetParam().placed);
}

INSTANTIATE_TEST_SUITE_P(Spans, PlaceOnAxis,
                         testing::Values(AxisCase{"InsideStays", 50, {0, 200}, 50},
                                         AxisCase{"ExactFitStays", 0, {0, 100}, 0},
                                         AxisCase{"BeforeTheStartMovesIn", -5, {0, 200}, 0},
                                         AxisCase{"PastTheEndMovesBack", 150, {0, 200}, 100},
                                         AxisCase{"ArtworkExactFit", 40, {0, 90}, -10},
                                         AxisCase{"ArtworkFitsWithRoom", -20, {0, 95}, -10},
                                         AxisCase{"ArtworkFitsPreferredKept", -7, {0, 95}, -7},
                                         AxisCase{"ControlsExactFit", 0, {0, 60}, -20},
                                         AxisCase{"NothingFits", 30, {5, 64}, -15}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
