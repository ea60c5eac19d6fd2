/*
 * Checks how the icon positions that several Linux desktops save become pixel positions on the
 * screens. The tests hand a settings text, or a list of GIO attributes, to a parser together with
 * the screens, and compare the result with coordinates worked out by hand. PCManFM and Nemo
 * positions count from a monitor's corner, Xfdesktop and Plasma ones are grid cells, and Nautilus
 * and Caja ones are taken as they stand. The cases also pin down which positions are dropped, such
 * as those on no screen.
 */
#include "platform/desktop/IconPositions.h"

#include "support/CaseName.h"
#include "support/TempDir.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <ostream>

namespace {

using desktop::GioFileInfo;
using desktop::PlacedItem;
using desktop::ScreenRect;

std::string Fixture(const std::string& name)
{
    return ReadFile(std::filesystem::path(KORVALIN_SOURCE_DIR) / "tests/desktop/fixtures" / name);
}

// Rectangles are x, y, width and height, so the second monitor of kTwoScreens covers x 1920 to
// 3199 and y 0 to 1023.
const std::vector<ScreenRect> kOneScreen{{0, 0, 1920, 1080}};
// A second monitor to the right of the first, shorter than it.
const std::vector<ScreenRect> kTwoScreens{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};

TEST(ParsePcmanfmItems, ReadsEveryItemWithAPositionOnTheScreen)
{
    EXPECT_EQ(desktop::ParsePcmanfmItems(Fixture("pcmanfm-desktop-items-0.conf"), kOneScreen, 0),
              (std::vector<PlacedItem>{{"Korvalin.desktop", 600, 400},
                                       {"notes.txt", 12, 20},
                                       {"游戏 世界.desktop", 1800, 1000},
                                       {"crlf.desktop", 7, 8}}));
}

TEST(ParsePcmanfmItems, PlacesAnItemRelativeToItsMonitor)
{
    // The monitor's corner is added: on monitor 1, x 10 becomes 1920 + 10 = 1930. There y 1030
    // lies below the last line, 1023, so that item is left out, while monitor 0 reaches down to
    // 1079 and keeps it.
    auto text = "[a]\nx=10\ny=20\n[beyond the shorter monitor]\nx=10\ny=1030\n";
    EXPECT_EQ(desktop::ParsePcmanfmItems(text, kTwoScreens, 1),
              (std::vector<PlacedItem>{{"a", 1930, 20}}));
    EXPECT_EQ(desktop::ParsePcmanfmItems(text, kTwoScreens, 0),
              (std::vector<PlacedItem>{{"a", 10, 20}, {"beyond the shorter monitor", 10, 1030}}));
    // Index 2 is one past the last monitor, and an empty list has no monitor 0 either; both must
    // give an empty result.
    EXPECT_TRUE(desktop::ParsePcmanfmItems(text, kTwoScreens, 2).empty());
    EXPECT_TRUE(desktop::ParsePcmanfmItems(text, {}, 0).empty());
}

TEST(ParsePcmanfmQtItems, ReadsQSettingsGroupsAndPoints)
{
    // General is expected as an ordinary item, although QSettings also uses that name for keys
    // outside any group.
    EXPECT_EQ(
        desktop::ParsePcmanfmQtItems(Fixture("pcmanfm-qt-desktop-items-0.conf"), kOneScreen, 0),
        (std::vector<PlacedItem>{{"General", 10, 20},
                                 {"Korvalin.desktop", 600, 400},
                                 {"My Game.desktop", 120, 240},
                                 {"游戏 😀.desktop", 1800, 1000},
                                 {"x=y;z[1].desktop", 5, 6}}));
}

TEST(ParsePcmanfmQtItems, PlacesAnItemRelativeToItsMonitor)
{
    EXPECT_EQ(desktop::ParsePcmanfmQtItems("[a]\npos=@Point(10 20)\n", kTwoScreens, 1),
              (std::vector<PlacedItem>{{"a", 1930, 20}}));
}

struct KeyCase
{
    const char* name;
    std::string key;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KeyCase. Without it a failing case is printed as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnescapeSettingsKeyTest : public testing::TestWithParam<KeyCase>
{
};

TEST_P(UnescapeSettingsKeyTest, UndoesQSettingsEscaping)
{
    EXPECT_EQ(desktop::UnescapeSettingsKey(GetParam().key), GetParam().expected);
}

// %XX is one Latin-1 character, so %E9 becomes U+00E9. %U takes four hex digits of UTF-16, and
// surrogates are joined: D83D and DE00 give 0x10000 + 0x3D x 0x400 + 0x200 = 0x1F600. A percent
// sign without enough valid digits stays as it is.
const KeyCase kKeyCases[] = {
    {"Plain", "Korvalin.desktop", "Korvalin.desktop"},
    {"Latin1Escape", "My%20Game%3D1", "My Game=1"},
    {"Latin1Letter", "caf%E9", "café"},
    {"WideEscape", "%U6E38%U620F", "游戏"},
    {"SurrogatePair", "%UD83D%UDE00", "😀"},
    {"BackslashIsSlash", "a\\b", "a/b"},
    {"RawUtf8Kept", "游戏%20x", "游戏 x"},
    {"PercentWithoutDigits", "100%", "100%"},
    {"PercentWithBadDigits", "%zz%U12", "%zz%U12"},
    {"Empty", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Keys, UnescapeSettingsKeyTest, testing::ValuesIn(kKeyCases), CaseName());

TEST(DefaultXfdesktopGrid, LeavesAMarginAroundTheWorkArea)
{
    // The margin is 8 pixels on each side: 1920 - 16 = 1904 and 1052 - 16 = 1036. The file name
    // uses this reduced size, not the work area's.
    auto grid = desktop::DefaultXfdesktopGrid({0, 0, 1920, 1052});
    EXPECT_EQ(grid.area, (ScreenRect{8, 8, 1904, 1036}));
    EXPECT_DOUBLE_EQ(grid.cellSize, 103.2);
    EXPECT_EQ(desktop::XfdesktopPositionFileName(grid), "icons.screen0-1904x1036.rc");
}

TEST(ParseXfdesktopIcons, TurnsGridCellsIntoPixels)
{
    // 1904 x 1036 holds 18 columns and 9 rows of 103.2-pixel cells: 1 pixel between columns and
    // 14 at either end, 11 between rows and 9 at either end.
    auto grid = desktop::DefaultXfdesktopGrid({0, 0, 1920, 1052});
    // A cell's place is the grid's corner plus the end margin plus the steps before it, with the
    // fraction cut off. Column 3 gives 8 + 14 + 3 x 104.2 = 334.6, so 334; row 2 gives 8 + 9 + 2 x
    // 114.2 = 245.4, so 245.
    EXPECT_EQ(desktop::ParseXfdesktopIcons(Fixture("xfdesktop-icons.screen0-1904x1036.rc"), grid,
                                           kOneScreen),
              (std::vector<PlacedItem>{{"/home/user/Desktop/Korvalin.desktop", 22, 17},
                                       {"Trash", 334, 245},
                                       {"/home/user/Desktop/last cell.txt", 1793, 930}}));
}

TEST(ParseXfdesktopIcons, StartsTheGridAtTheWorkArea)
{
    // Panels on the left and at the top: 17 columns 2 pixels apart, 9 rows 7 pixels apart.
    auto grid = desktop::DefaultXfdesktopGrid({100, 30, 1820, 1022});
    // The grid's area starts at (108,38) and the end margins are 8 and 10 pixels, which puts the
    // first cell at (116,48). Column 16 lies 16 x 105.2 = 1683.2 further right, at 1799.
    EXPECT_EQ(
        desktop::ParseXfdesktopIcons("[a]\nrow=0\ncol=0\n[b]\nrow=1\ncol=16\n", grid, kOneScreen),
        (std::vector<PlacedItem>{{"a", 116, 48}, {"b", 1799, 158}}));
}

TEST(ParseXfdesktopIcons, NeedsACellOnAScreen)
{
    auto grid = desktop::DefaultXfdesktopGrid({0, 0, 1920, 1052});
    EXPECT_TRUE(desktop::ParseXfdesktopIcons("[a]\nrow=0\ncol=0\n", grid, {}).empty());
    // With a cell size of 0 no number of columns or rows can be worked out, so even the first cell
    // gives nothing.
    EXPECT_TRUE(
        desktop::ParseXfdesktopIcons("[a]\nrow=0\ncol=0\n", {grid.area, 0}, kOneScreen).empty());
    // 100 - 2 x 8 leaves 84 pixels, less than one cell of 103.2, so the grid holds no cell.
    auto tiny = desktop::DefaultXfdesktopGrid({0, 0, 100, 100});
    EXPECT_TRUE(desktop::ParseXfdesktopIcons("[a]\nrow=0\ncol=0\n", tiny, kOneScreen).empty());
}

// The desktop's folder view on screen 0 with these settings and positions, beside a panel whose
// own entries must not count.
std::string PlasmaApplets(std::string_view positions, std::string_view settings = "",
                          std::string_view screen = "0")
{
    // By default both containments name screen 0, so only the plugin tells the panel from the
    // folder view. The settings go straight in front of "positions=", so each setting passed in
    // has to end with a line end.
    return "[Containments][2]\nlastScreen=0\nplugin=org.kde.panel\n\n"
           "[Containments][2][General]\n"
           "positions={\"1920x1080\":[\"1\"\\\\,\"17\"\\\\,\"desktop:/"
           "panel\"\\\\,\"0\"\\\\,\"0\"]}\n\n"
           "[Containments][7]\nlastScreen=" +
           std::string(screen) + "\nplugin=org.kde.plasma.folder\n\n[Containments][7][General]\n" +
           std::string(settings) + "positions=" + std::string(positions) + "\n";
}

TEST(ParsePlasmaFolderPositions, TurnsGridCellsIntoPixels)
{
    // Plasma 5.27 under Xvfb at 1920 x 1080 with its 44-pixel panel at the bottom, DejaVu Sans
    // lines 16 pixels high: 17 columns of 112 pixels, 9 rows of 115. The 64-pixel icons were drawn
    // at (1704,813) in row 7, column 15, and at (584,353) in row 3, column 5: the placement
    // points 50 pixels right of and below what is read, inside the icon.
    const desktop::PlasmaFolderGrid grid{{0, 0, 1920, 1080}, {0, 0, 1920, 1036}, 16};
    // The positions value maps a resolution to a list of strings: two numbers, the second being
    // the column count, then a URL, a row and a column for each item. The grid holds the screen,
    // the work area and the height of a text line.
    struct Case
    {
        const char* name;
        std::string text;
        desktop::PlasmaFolderGrid grid;
        std::vector<PlacedItem> expected;
    };
    // A cell needs 64 + 2 x 16 + 16 = 112 pixels in height, so 1036 pixels hold 9 rows, and 1036 /
    // 9 makes each 115 high. Columns are 1920 / 17 = 112 wide, and x is the middle of the column
    // less 50. Row 3, column 5 thus gives y = 3 x 115 = 345 and x = 560 + 56 - 50 = 566. A top
    // panel adds its 44 pixels to y.
    const Case cases[] = {
        {"MeasuredFile",
         Fixture("plasma-org.kde.plasma.desktop-appletsrc"),
         grid,
         {{"desktop:/korvalin.desktop", 1686, 805}}},
        {"MeasuredSecondDrag",
         PlasmaApplets(R"({"1920x1080":["4"\\,"17"\\,"desktop:/korvalin.desktop"\\,"3"\\,"5"]})"),
         grid,
         {{"desktop:/korvalin.desktop", 566, 345}}},
        {"SeveralItemsOfTheScreensResolution",
         PlasmaApplets(R"({"1280x1024":["1"\\,"11"\\,"desktop:/a"\\,"0"\\,"3"]\\,)"
                       R"( "1920x1080":["2"\\,"17"\\,"desktop:/a"\\,"0"\\,"0"\\,)"
                       R"("desktop:/b"\\,"1"\\,"16"]})"),
         grid,
         {{"desktop:/a", 6, 0}, {"desktop:/b", 1798, 115}}},
        {"JsonEscapesInTheUrl",
         PlasmaApplets(R"({"1920x1080":["1"\\,"17"\\,"desktop:/\\u6e38\\u620f \\"1\\".desktop"\\,)"
                       R"("0"\\,"1"]})"),
         grid,
         {{"desktop:/游戏 \"1\".desktop", 118, 0}}},
        {"UnderATopPanel",
         PlasmaApplets(R"({"1920x1080":["1"\\,"17"\\,"desktop:/a"\\,"2"\\,"0"]})"),
         {{0, 0, 1920, 1080}, {0, 44, 1920, 1036}, 16},
         {{"desktop:/a", 6, 274}}},
        {"LargerFontFewerTallerRows",
         // 64 + 2 x 20 + 16 = 120 pixels: 8 rows of 129.
         PlasmaApplets(R"({"1920x1080":["1"\\,"17"\\,"desktop:/a"\\,"7"\\,"0"]})"),
         {{0, 0, 1920, 1080}, {0, 0, 1920, 1036}, 20},
         {{"desktop:/a", 6, 903}}},
        {"SmallerIconsMoreRows",
         // 48 + 2 x 16 + 16 = 96 pixels: 10 rows of 103; one text line, 80: 12 rows of 86.
         PlasmaApplets(R"({"1920x1080":["1"\\,"20"\\,"desktop:/a"\\,"9"\\,"19"]})", "iconSize=2\n"),
         grid,
         {{"desktop:/a", 1822, 927}}},
        {"OneTextLine",
         PlasmaApplets(R"({"1920x1080":["1"\\,"20"\\,"desktop:/a"\\,"11"\\,"1"]})",
                       "iconSize=2\ntextLines=1\n"),
         grid,
         {{"desktop:/a", 94, 946}}},
        {"CellsOutsideTheGridLeftOut",
         PlasmaApplets(R"({"1920x1080":["9"\\,"17"\\,"desktop:/row"\\,"9"\\,"0"\\,)"
                       R"("desktop:/column"\\,"0"\\,"17"\\,"desktop:/negative"\\,"-1"\\,"0"\\,)"
                       R"("desktop:/word"\\,"x"\\,"0"\\,"desktop:/last"\\,"8"\\,"16"\\,)"
                       R"("desktop:/cut short"\\,"1"]})"),
         grid,
         {{"desktop:/last", 1798, 920}}},
        {"OtherResolutionOnly",
         PlasmaApplets(R"({"1280x1024":["1"\\,"11"\\,"desktop:/a"\\,"0"\\,"0"]})"),
         grid,
         {}},
        {"ColumnsArrangement",
         PlasmaApplets(R"({"1920x1080":["1"\\,"9"\\,"desktop:/a"\\,"0"\\,"0"]})",
                       "arrangement=1\n"),
         grid,
         {}},
        {"RightAlignment",
         PlasmaApplets(R"({"1920x1080":["1"\\,"17"\\,"desktop:/a"\\,"0"\\,"0"]})", "alignment=1\n"),
         grid,
         {}},
        {"UnknownIconSize",
         PlasmaApplets(R"({"1920x1080":["1"\\,"17"\\,"desktop:/a"\\,"0"\\,"0"]})", "iconSize=7\n"),
         grid,
         {}},
        {"BrokenJson",
         PlasmaApplets(R"({"1920x1080":["1"\\,"17"\\,"desktop:/a"\\,"0"\\,"0"})"),
         grid,
         {}},
        {"TextAfterTheObject",
         PlasmaApplets(R"({"1920x1080":["1"\\,"17"\\,"desktop:/a"\\,"0"\\,"0"]}x)"),
         grid,
         {}},
        {"NoColumns",
         PlasmaApplets(R"({"1920x1080":["1"\\,"0"\\,"desktop:/a"\\,"0"\\,"0"]})"),
         grid,
         {}},
        {"FolderViewOnAnotherScreen",
         PlasmaApplets(R"({"1920x1080":["1"\\,"17"\\,"desktop:/a"\\,"0"\\,"0"]})", "", "1"),
         grid,
         {}},
        {"FontNotKnown",
         PlasmaApplets(R"({"1920x1080":["1"\\,"17"\\,"desktop:/a"\\,"0"\\,"0"]})"),
         {{0, 0, 1920, 1080}, {0, 0, 1920, 1036}, 0},
         {}},
        {"NotAScreen",
         PlasmaApplets(R"({"1920x1080":["1"\\,"17"\\,"desktop:/a"\\,"0"\\,"0"]})"),
         {{0, 0, 1920, 1080}, {0, 0, 0, 0}, 16},
         {}},
    };
    // Rows run from 0 to 8 and columns from 0 to 16 in the plain grid, so row 9 and column 17 are
    // just outside, and one bad item must not cost the good one beside it. Broken JSON, by
    // contrast, gives no items at all.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(desktop::ParsePlasmaFolderPositions(c.text, c.grid, kOneScreen), c.expected);
    }
    EXPECT_TRUE(desktop::ParsePlasmaFolderPositions(cases[0].text, grid, {}).empty());
}

struct GioPositionCase
{
    const char* name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::optional<std::pair<std::int32_t, std::int32_t>> expected;
};

void PrintTo(const GioPositionCase& c, std::ostream* os)
{
    *os << c.name;
}

class GioIconPositionTest : public testing::TestWithParam<GioPositionCase>
{
};

TEST_P(GioIconPositionTest, TakesTheFirstManagersPositionOnAScreen)
{
    EXPECT_EQ(desktop::GioIconPosition({"/d/f", GetParam().attributes}, kTwoScreens),
              GetParam().expected);
}

using P = std::pair<std::int32_t, std::int32_t>;
// Nemo's position counts from the monitor in a second attribute, 1920 + 64 = 1984 on monitor 1,
// and is unusable without a valid one. Nautilus wins over Caja whatever the order of the
// attributes, but x 3300 lies past the right edge at 3200, so Caja's 1,2 is taken there. The point
// 2000,1030 is under the second monitor, which ends at 1024.
const GioPositionCase kGioPositionCases[] = {
    {"Nautilus", {{"metadata::nautilus-icon-position", "600,400"}}, P{600, 400}},
    {"NautilusOnSecondMonitor", {{"metadata::nautilus-icon-position", "2000,10"}}, P{2000, 10}},
    {"Caja", {{"metadata::caja-icon-position", "64,32"}}, P{64, 32}},
    {"NemoOnItsMonitor",
     {{"metadata::nemo-icon-position", "64,32"}, {"metadata::monitor", "1"}},
     P{1984, 32}},
    {"NemoWithoutMonitor", {{"metadata::nemo-icon-position", "64,32"}}, std::nullopt},
    {"NemoOnMissingMonitor",
     {{"metadata::nemo-icon-position", "64,32"}, {"metadata::monitor", "2"}},
     std::nullopt},
    {"NemoOnNegativeMonitor",
     {{"metadata::nemo-icon-position", "64,32"}, {"metadata::monitor", "-1"}},
     std::nullopt},
    {"NautilusBeforeCaja",
     {{"metadata::caja-icon-position", "1,2"}, {"metadata::nautilus-icon-position", "3,4"}},
     P{3, 4}},
    {"NautilusOffScreenFallsToCaja",
     {{"metadata::nautilus-icon-position", "3300,4"}, {"metadata::caja-icon-position", "1,2"}},
     P{1, 2}},
    {"BelowTheShorterMonitor", {{"metadata::nautilus-icon-position", "2000,1030"}}, std::nullopt},
    {"SemicolonSeparated", {{"metadata::nautilus-icon-position", "600;400"}}, std::nullopt},
    {"NotANumber", {{"metadata::nautilus-icon-position", "600,four"}}, std::nullopt},
    {"OneNumber", {{"metadata::nautilus-icon-position", "600"}}, std::nullopt},
    {"OtherMetadataOnly", {{"metadata::trusted", "true"}}, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Attributes, GioIconPositionTest, testing::ValuesIn(kGioPositionCases),
                         CaseName());

} // namespace
