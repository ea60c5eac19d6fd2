/*
 * Checks how the places of icons on a Plasma desktop are predicted while Plasma still arranges
 * them itself. The first tests take the steps singly: PlasmaSelfArrangedLayout accepts or declines
 * the settings, PlasmaGridCell derives a cell, SortAsPlasmaDoes orders the entries and
 * PlacePlasmaEntries turns that order into coordinates. The PlasmaFirstRunSource tests then run
 * the whole path over files in a temporary folder. Both halves lean on the same numbers, so a
 * change to the cell size, the margin or the sort order shows up in several tests at once.
 */
#include "platform/desktop/PlasmaFirstRun.h"

#include "platform/desktop/DesktopEntry.h"
#include "platform/desktop/DesktopIconSources.h"
#include "support/CaseName.h"
#include "support/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>

namespace {

using desktop::DesktopIcon;
using desktop::DesktopLayout;
using desktop::PlacedItem;
using desktop::PlasmaCell;
using desktop::PlasmaFolderEntry;
using desktop::PlasmaFolderLayout;
using desktop::ScreenRect;

// Looks under KORVALIN_SOURCE_DIR, not in the working directory, so new fixtures belong in
// tests/desktop/fixtures of the source tree.
std::string Fixture(const std::string& name)
{
    return ReadFile(std::filesystem::path(KORVALIN_SOURCE_DIR) / "tests/desktop/fixtures" / name);
}

// Rectangles are x, y, width, height. The work areas below keep this width and lose only the
// panel's height: 1080 - 44 = 1036 and 1080 - 54 = 1026.
const ScreenRect kScreen{0, 0, 1920, 1080};
// The work areas Plasma 5.27 left under Xvfb at 1920 x 1080: its bottom panel is 44 pixels high
// with DejaVu Sans (which stands in for the missing Noto Sans), 54 with Noto Sans CJK under
// zh_CN.
const ScreenRect kLatinArea{0, 0, 1920, 1036};
const ScreenRect kChineseArea{0, 0, 1920, 1026};

struct CellCase
{
    const char* name;
    // Icon size in pixels, text lines, label width setting, folders first. An empty {} means {64,
    // 2, 1, true}, as the settings tests further down confirm.
    PlasmaFolderLayout layout;
    std::int32_t lineHeight;
    ScreenRect area;
    // No value where not even one natural cell fits the area, or where the line height or the
    // number of text lines is zero.
    std::optional<PlasmaCell> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CellCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const CellCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlasmaGridCellTest : public testing::TestWithParam<CellCase>
{
};

// The area is divided twice, rounding down both times: 1920 / 108 gives 17 columns and 1920 / 17 a
// width of 112; 1036 / 114 gives 9 rows and 1036 / 9 a height of 115. A cell is thus never smaller
// than its natural size, and a few pixels may be left over at the far edge.
TEST_P(PlasmaGridCellTest, GrowsTheNaturalCellToFillTheArea)
{
    EXPECT_EQ(desktop::PlasmaGridCell(GetParam().layout, GetParam().lineHeight, GetParam().area),
              GetParam().expected);
}

// The expected cells follow from the natural sizes noted beside them. SmallIconsNarrowLabels: 1920
// / 66 gives 29 columns, still 66 wide, and 1036 / 72 gives 14 rows of 74. OneTextLine loses one
// 17-pixel line, 114 to 97, so 10 rows of 103 fit. GoogleTest needs the suffixes that CaseName()
// supplies to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlasmaGridCellTest,
    testing::Values(
        // Measured: 17 columns of 112 and 9 rows of 115 (natural 108 x 114, lines of 17).
        CellCase{"DejaVuSans", {}, 17, kLatinArea, PlasmaCell{112, 115}},
        // Measured: 16 columns of 120 and 8 rows of 128 (natural 114 x 124, lines of 20).
        CellCase{"NotoSansCjkUnderZhCn", {}, 20, kChineseArea, PlasmaCell{120, 128}},
        // An odd line is made even for the spacings: 15 counts as 16, 104 x 110 natural.
        CellCase{"OddLineHeight", {}, 15, kLatinArea, PlasmaCell{106, 115}},
        // The small spacing is a quarter of the line, at least 2: 82 high (79 with 1); 80 wide,
        // widened to the medium labels' 96.
        CellCase{"TinyFontSmallSpacingAtLeastTwo", {}, 5, kLatinArea, PlasmaCell{96, 86}},
        // Wide labels ask for 8 small icons (128), wider than the icon's 108.
        CellCase{"WideLabels", {64, 2, 2, true}, 17, kLatinArea, PlasmaCell{128, 115}},
        // 22-pixel icons with narrow labels: 66 x 72 natural.
        CellCase{"SmallIconsNarrowLabels", {22, 2, 0, true}, 17, kLatinArea, PlasmaCell{66, 74}},
        CellCase{"OneTextLine", {64, 1, 1, true}, 17, kLatinArea, PlasmaCell{112, 103}},
        CellCase{"AreaNarrowerThanACell", {}, 17, {0, 0, 100, 1036}, std::nullopt},
        CellCase{"AreaLowerThanACell", {}, 17, {0, 0, 1920, 100}, std::nullopt},
        CellCase{"NoLineHeight", {}, 0, kLatinArea, std::nullopt},
        CellCase{"NoTextLines", {64, 0, 1, true}, 17, kLatinArea, std::nullopt}),
    CaseName());

// The desktop measured with 19 files beside the program's shortcut, in the order it was given.
std::vector<PlasmaFolderEntry> MeasuredFiles()
{
    // The order is deliberately unsorted, so that a sort which did nothing would fail. Key and
    // displayed name are the same for plain files; only the shortcut differs, with the key
    // korvalin.desktop and the name korvalin.
    std::vector<PlasmaFolderEntry> entries;
    for (const char* name :
         {"Zeta.txt", "alpha.txt", "10.txt", "游戏.txt", "2.txt", "Émile.txt", "beta.txt",
          "中文.txt", "Korvalin notes.txt", "kappa.txt", "_under.txt", "Apple.txt", "apple2.txt",
          "émigré.txt", "Lima.txt", "mike.txt", "0zero.txt", "Zulu.txt", "knife.txt"})
        entries.push_back({name, name, false});
    entries.push_back({"korvalin.desktop", "korvalin", false});
    return entries;
}

// The desktop measured with two folders and names that differ only in case.
std::vector<PlasmaFolderEntry> MeasuredCaseFiles()
{
    // The third field marks a folder. Case.txt and case.txt, like Ab.txt and ab.txt, show whether
    // upper or lower case goes first, which differs between C and en_US.
    return {{"korvalin.desktop", "korvalin", false},
            {"case.txt", "case.txt", false},
            {"Zdir", "Zdir", true},
            {"Case.txt", "Case.txt", false},
            {"b.txt", "b.txt", false},
            {"Alpha dir", "Alpha dir", true},
            {"Ab.txt", "Ab.txt", false},
            {"ab.txt", "ab.txt", false}};
}

// Keeps only what the user would see. The keys are lost here, so two entries with equal names
// cannot be told apart in the result.
std::vector<std::string> DisplayNames(const std::vector<PlasmaFolderEntry>& entries)
{
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.displayName);
    return names;
}

struct SortCase
{
    const char* name;
    std::vector<PlasmaFolderEntry> entries;
    PlasmaFolderLayout layout;
    // A POSIX locale name. Empty, C and C.UTF-8 all mean plain code point order.
    std::string locale;
    std::vector<std::string> expected; // displayed names
};

void PrintTo(const SortCase& c, std::ostream* os)
{
    *os << c.name;
}

class SortAsPlasmaDoesTest : public testing::TestWithParam<SortCase>
{
};

// Folders are grouped first if the layout says so, and the locale's order applies within each
// group. With the flag off, folders mix with the files: a, b, y, z instead of y, z, a, b.
TEST_P(SortAsPlasmaDoesTest, OrdersByDisplayedNameUnderTheLocale)
{
    EXPECT_EQ(DisplayNames(desktop::SortAsPlasmaDoes(GetParam().entries, GetParam().layout,
                                                     GetParam().locale)),
              GetParam().expected);
}

// Digits come before upper case, then the underscore, then lower case; accented letters follow all
// of ASCII, É (U+00C9) before é (U+00E9), and 中 (U+4E2D) comes before 游 (U+6E38). The shortcut
// korvalin is at index 14, the entry that FifteenthUnderC places below.
const std::vector<std::string> kMeasuredCodePointOrder{
    "0zero.txt",  "10.txt",    "2.txt",      "Apple.txt",  "Korvalin notes.txt",
    "Lima.txt",   "Zeta.txt",  "Zulu.txt",   "_under.txt", "alpha.txt",
    "apple2.txt", "beta.txt",  "kappa.txt",  "knife.txt",  "korvalin",
    "mike.txt",   "Émile.txt", "émigré.txt", "中文.txt",   "游戏.txt"};

// The shortcut's index links these lists to the placement test: 14 under C, 12 under en_US and 14
// again under zh_CN. Chinese names go before Latin ones under zh_CN but after them under en_US,
// and 游戏 and 中文 swap places between C and zh_CN.
INSTANTIATE_TEST_SUITE_P(
    Cases, SortAsPlasmaDoesTest,
    testing::Values(
        // As Plasma 5.27 showed them under each locale.
        SortCase{"MeasuredUnderC", MeasuredFiles(), {}, "C", kMeasuredCodePointOrder},
        SortCase{"CUtf8IsCodePointsToo", MeasuredFiles(), {}, "C.UTF-8", kMeasuredCodePointOrder},
        SortCase{"NoLocaleIsCodePoints", MeasuredFiles(), {}, "", kMeasuredCodePointOrder},
        SortCase{"MeasuredUnderEnUs",
                 MeasuredFiles(),
                 {},
                 "en_US.UTF-8",
                 {"_under.txt", "0zero.txt",          "10.txt",     "2.txt",
                  "alpha.txt",  "Apple.txt",          "apple2.txt", "beta.txt",
                  "émigré.txt", "Émile.txt",          "kappa.txt",  "knife.txt",
                  "korvalin",   "Korvalin notes.txt", "Lima.txt",   "mike.txt",
                  "Zeta.txt",   "Zulu.txt",           "中文.txt",   "游戏.txt"}},
        SortCase{"MeasuredUnderZhCn",
                 MeasuredFiles(),
                 {},
                 "zh_CN.UTF-8",
                 {"_under.txt",         "0zero.txt", "10.txt",    "2.txt",      "游戏.txt",
                  "中文.txt",           "alpha.txt", "Apple.txt", "apple2.txt", "beta.txt",
                  "émigré.txt",         "Émile.txt", "kappa.txt", "knife.txt",  "korvalin",
                  "Korvalin notes.txt", "Lima.txt",  "mike.txt",  "Zeta.txt",   "Zulu.txt"}},
        // Measured: folders first, and under en_US a name that differs only in case after the
        // lower-case one.
        SortCase{
            "MeasuredFoldersAndCaseUnderC",
            MeasuredCaseFiles(),
            {},
            "C",
            {"Alpha dir", "Zdir", "Ab.txt", "Case.txt", "ab.txt", "b.txt", "case.txt", "korvalin"}},
        SortCase{
            "MeasuredFoldersAndCaseUnderEnUs",
            MeasuredCaseFiles(),
            {},
            "en_US.UTF-8",
            {"Alpha dir", "Zdir", "ab.txt", "Ab.txt", "b.txt", "case.txt", "Case.txt", "korvalin"}},
        SortCase{"FoldersFirst",
                 {{"b", "b", false}, {"z", "z", true}, {"a", "a", false}, {"y", "y", true}},
                 {},
                 "en_US.UTF-8",
                 {"y", "z", "a", "b"}},
        SortCase{"FoldersAmongFiles",
                 {{"b", "b", false}, {"z", "z", true}, {"a", "a", false}, {"y", "y", true}},
                 {64, 2, 1, false},
                 "en_US.UTF-8",
                 {"a", "b", "y", "z"}},
        // A Desktop Entry counts by its displayed name, not its file's.
        SortCase{"DisplayedNameNotFileName",
                 {{"a.desktop", "zebra", false}, {"z.txt", "m.txt", false}},
                 {},
                 "C",
                 {"m.txt", "zebra"}},
        SortCase{"EqualNamesKeepTheirOrder",
                 {{"1", "same", false}, {"2", "other", false}, {"3", "same", false}},
                 {},
                 "C",
                 {"other", "same", "same"}}),
    CaseName());

// Looks at the keys, which the parameterised cases above drop, to prove that the sort is stable:
// "first" was given before "second" and must stay so, though "a" moves ahead of both.
TEST(SortAsPlasmaDoes, EqualNamesKeepTheirKeysOrder)
{
    auto sorted = desktop::SortAsPlasmaDoes(
        {{"first", "same", false}, {"x", "a", false}, {"second", "same", false}}, {}, "de_DE");
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[1].key, "first");
    EXPECT_EQ(sorted[2].key, "second");
}

// Each key is the entry's index, so a test can name the entry it expects. The order is numeric,
// not alphabetical: placing must take entries as they come and not sort them again, or "10" would
// land before "2".
std::vector<PlasmaFolderEntry> Numbered(std::size_t count)
{
    std::vector<PlasmaFolderEntry> entries;
    for (std::size_t n = 0; n < count; ++n)
        entries.push_back({std::to_string(n), std::to_string(n), false});
    return entries;
}

// Entry n goes to column n % columns and row n / columns. Index 152 with 17 columns is column 16
// of row 8: x = 16 * 112 + 6 = 1798 and y = 8 * 115 = 920.
TEST(PlacePlasmaEntries, FillsRowsFromTheLeft)
{
    // The cell that PlasmaGridCell gives for the default layout with lines of 17 in kLatinArea.
    const PlasmaCell latin{112, 115};
    struct Case
    {
        const char* name;
        std::size_t count;
        PlasmaCell cell;
        ScreenRect area;
        std::vector<ScreenRect> screens;
        std::size_t index; // the entry looked at
        std::optional<PlacedItem> expected;
    };
    const std::vector<ScreenRect> one{kScreen};
    // The 6 pixels before the first item belong to the cell width: a cell of 120 has 10 instead,
    // so index 14 under zh_CN is at 14 * 120 + 10 = 1690. An item's x lies 18 left of the icon as
    // drawn: 1592 - 18 = 1574, and likewise 1708 - 18 = 1690. The panel cases show that the area's
    // own origin is added on top.
    const Case cases[] = {
        {"First", 1, latin, kLatinArea, one, 0, PlacedItem{"0", 6, 0}},
        // Measured under C and en_US: the icon drawn at (1592,8) and (1368,8).
        {"FifteenthUnderC", 20, latin, kLatinArea, one, 14, PlacedItem{"14", 1574, 0}},
        {"ThirteenthUnderEnUs", 20, latin, kLatinArea, one, 12, PlacedItem{"12", 1350, 0}},
        // Measured under zh_CN: the icon drawn at (1708,10).
        {"FifteenthUnderZhCn", 20, {120, 128}, kChineseArea, one, 14, PlacedItem{"14", 1690, 0}},
        // Seventeen columns: the eighteenth entry opens the second row.
        {"SecondRow", 20, latin, kLatinArea, one, 17, PlacedItem{"17", 6, 115}},
        {"LastCell", 153, latin, kLatinArea, one, 152, PlacedItem{"152", 1798, 920}},
        {"UnderATopPanel", 20, latin, {0, 44, 1920, 1036}, one, 17, PlacedItem{"17", 6, 159}},
        {"RightOfALeftPanel", 1, latin, {60, 0, 1860, 1080}, one, 0, PlacedItem{"0", 66, 0}},
    };
    for (const auto& c : cases) {
        // Every count in the table fits its grid, so no entry may be dropped.
        auto items = desktop::PlacePlasmaEntries(Numbered(c.count), c.cell, c.area, c.screens);
        EXPECT_EQ(items.size(), c.count) << c.name;
        auto found = std::find_if(items.begin(), items.end(), [&](const PlacedItem& item) {
            return item.key == std::to_string(c.index);
        });
        // A missing entry becomes an empty optional and fails the comparison instead of
        // dereferencing end(). The explicit std::optional gives both branches of the conditional a
        // common type.
        EXPECT_EQ(found == items.end() ? std::nullopt : std::optional(*found), c.expected)
            << c.name;
    }
}

TEST(PlacePlasmaEntries, LeavesOutWhatNoCellOrScreenHolds)
{
    const PlasmaCell latin{112, 115};
    // 9 rows of 17: the 154th entry has no cell.
    auto items = desktop::PlacePlasmaEntries(Numbered(160), latin, kLatinArea, {kScreen});
    // Stops the test here if the size is wrong, since back() on an empty vector would be
    // undefined.
    ASSERT_EQ(items.size(), 153u);
    EXPECT_EQ(items.back(), (PlacedItem{"152", 1798, 920}));
    // A work area reported beyond the screens places nothing.
    EXPECT_TRUE(
        desktop::PlacePlasmaEntries(Numbered(3), latin, {4000, 0, 1920, 1036}, {kScreen}).empty());
    // A cell without width allows no column count, so nothing is placed.
    EXPECT_TRUE(desktop::PlacePlasmaEntries(Numbered(3), {0, 115}, kLatinArea, {kScreen}).empty());
    EXPECT_TRUE(desktop::PlacePlasmaEntries({}, latin, kLatinArea, {kScreen}).empty());
}

struct LayoutCase
{
    const char* name;
    std::string text;
    // No value means that Plasma's own arrangement cannot be predicted from these settings, which
    // is different from a layout with default values.
    std::optional<PlasmaFolderLayout> expected;
};

void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlasmaSelfArrangedLayoutTest : public testing::TestWithParam<LayoutCase>
{
};

// Stored positions count only for the resolution of the screen passed in. With kScreen that is the
// key 1920x1080; positions under 1280x1024 leave the layout predictable.
TEST_P(PlasmaSelfArrangedLayoutTest, ReadsTheContainmentWhilePlasmaStoresNothing)
{
    EXPECT_EQ(desktop::PlasmaSelfArrangedLayout(GetParam().text, kScreen), GetParam().expected);
}

// The desktop's folder view with these [General] settings.
std::string Folder(std::string_view settings, std::string_view screen = "0",
                   std::string_view plugin = "org.kde.plasma.folder")
{
    // Containment 2 is a decoy: a panel on the same screen whose sortDesc=true would rule out a
    // prediction if its group were read by mistake. Containment 7 counts only if both its screen
    // and its plugin match, which the two optional arguments let a case break. The settings come
    // last, so each one needs its own newline.
    return "[Containments][2]\nlastScreen=0\nplugin=org.kde.panel\n\n[Containments][2][General]\n"
           "sortDesc=true\n\n[Containments][7]\nlastScreen=" +
           std::string(screen) + "\nplugin=" + std::string(plugin) +
           "\n\n[Containments][7][General]\n" + std::string(settings);
}

// Sizes and folder order carry over into the layout (iconSize=2 becomes 48 pixels, 3 becomes 64),
// while another arrangement, alignment, sort mode, view, filter or folder gives no value. Values
// out of range, such as iconSize=7 or sortDirsFirst=yes, are declined and not replaced by
// defaults. The four backslashes in a literal are two in the text that is parsed.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlasmaSelfArrangedLayoutTest,
    testing::Values(
        // As plasmashell wrote it on its first start, before anything was dragged.
        LayoutCase{"MeasuredFirstStart", Fixture("plasma-first-run-appletsrc"),
                   PlasmaFolderLayout{}},
        LayoutCase{"SettingsAtTheirDefaults",
                   Folder("arrangement=0\nalignment=0\nsortMode=0\nsortDesc=false\n"
                          "sortDirsFirst=true\niconSize=3\nurl=desktop:/\n"),
                   PlasmaFolderLayout{}},
        LayoutCase{"PositionsOfAnotherResolution",
                   Folder("positions={\"1280x1024\":[\"1\"\\\\,\"11\"\\\\,\"desktop:/a\"\\\\,"
                          "\"0\"\\\\,\"0\"]}\n"),
                   PlasmaFolderLayout{}},
        LayoutCase{"OtherSizes", Folder("iconSize=2\ntextLines=3\nlabelWidth=2\n"),
                   PlasmaFolderLayout{48, 3, 2, true}},
        LayoutCase{"FoldersAmongFiles", Folder("sortDirsFirst=false\n"),
                   PlasmaFolderLayout{64, 2, 1, false}},
        LayoutCase{"PositionsStored",
                   Folder("positions={\"1920x1080\":[\"1\"\\\\,\"17\"\\\\,\"desktop:/a\"\\\\,"
                          "\"0\"\\\\,\"3\"]}\n"),
                   std::nullopt},
        LayoutCase{"ColumnsArrangement", Folder("arrangement=1\n"), std::nullopt},
        LayoutCase{"RightAlignment", Folder("alignment=1\n"), std::nullopt},
        LayoutCase{"SortedBySize", Folder("sortMode=2\n"), std::nullopt},
        LayoutCase{"Descending", Folder("sortDesc=true\n"), std::nullopt},
        LayoutCase{"ListView", Folder("viewMode=1\n"), std::nullopt},
        LayoutCase{"Filtered", Folder("filterMode=1\n"), std::nullopt},
        LayoutCase{"HiddenFilesShown", Folder("showHiddenFiles=true\n"), std::nullopt},
        LayoutCase{"AnotherFolder", Folder("url=file:///home/x/Pictures\n"), std::nullopt},
        LayoutCase{"UnknownIconSize", Folder("iconSize=7\n"), std::nullopt},
        LayoutCase{"NoTextLines", Folder("textLines=0\n"), std::nullopt},
        LayoutCase{"UnknownLabelWidth", Folder("labelWidth=3\n"), std::nullopt},
        LayoutCase{"FlagNotAFlag", Folder("sortDirsFirst=yes\n"), std::nullopt},
        LayoutCase{"ContainmentOnAnotherScreen", Folder("", "1"), std::nullopt},
        LayoutCase{"NoFolderView", Folder("", "0", "org.kde.plasma.desktop"), std::nullopt},
        LayoutCase{"Empty", "", std::nullopt}),
    CaseName());

struct NameCase
{
    const char* name;
    std::string text;
    std::string locale;
    std::optional<std::string> expected;
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

class LocalizedDesktopEntryNameTest : public testing::TestWithParam<NameCase>
{
};

// The encoding is dropped, then the most specific key wins. For sr_ME@latin there is no key with
// that country, so Name[sr@latin] gives Igra; zh_TW falls back to Name[zh], and de_DE to the plain
// Name.
TEST_P(LocalizedDesktopEntryNameTest, FollowsTheDesktopEntryRules)
{
    EXPECT_EQ(desktop::LocalizedDesktopEntryName(GetParam().text, GetParam().locale),
              GetParam().expected);
}

// The plain Name comes first, so a reader that stopped at the first match would fail the localised
// cases.
const std::string kNames = "[Desktop Entry]\nName=Game\nName[zh]=游戏\nName[zh_CN]=游戏 简\n"
                           "Name[sr@latin]=Igra\nName[sr_RS@latin]=Igra RS\nType=Application\n";

// EscapesUndone has no plain Name at all: a localised one is enough. In OtherGroupsDoNotCount the
// German name belongs to an action's group, so the entry's own Name wins although it matches less
// closely.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalizedDesktopEntryNameTest,
    testing::Values(
        NameCase{"LanguageAndCountry", kNames, "zh_CN.UTF-8", "游戏 简"},
        NameCase{"LanguageOnly", kNames, "zh_TW.UTF-8", "游戏"},
        NameCase{"WithModifier", kNames, "sr_RS.UTF-8@latin", "Igra RS"},
        NameCase{"LanguageWithModifier", kNames, "sr_ME@latin", "Igra"},
        NameCase{"NoSuchLanguage", kNames, "de_DE.UTF-8", "Game"},
        NameCase{"CLocale", kNames, "C", "Game"}, NameCase{"NoLocale", kNames, "", "Game"},
        NameCase{"EscapesUndone", "[Desktop Entry]\nName[de]=a\\sb\n", "de_DE", "a b"},
        NameCase{"OtherGroupsDoNotCount",
                 "[Desktop Action x]\nName[de]=x\n[Desktop Entry]\nName=y\n", "de_DE", "y"},
        NameCase{"NoName", "[Desktop Entry]\nType=Application\n", "de_DE", std::nullopt}),
    CaseName());

// Null and empty both count as not set. With nothing set the result is an empty string, which
// SortAsPlasmaDoes takes as code point order.
TEST(SessionLocale, TakesTheFirstVariableSet)
{
    EXPECT_EQ(desktop::SessionLocale("zh_CN.UTF-8", "de_DE", "en_US"), "zh_CN.UTF-8");
    EXPECT_EQ(desktop::SessionLocale("", "de_DE", "en_US"), "de_DE");
    EXPECT_EQ(desktop::SessionLocale(nullptr, nullptr, "en_US"), "en_US");
    EXPECT_EQ(desktop::SessionLocale(nullptr, "", nullptr), "");
}

// The list is split at colons and whole items are compared with case, so neither KDEX nor kde
// matches, and empty items are harmless.
TEST(IsPlasmaSession, LooksForKdeInTheList)
{
    EXPECT_TRUE(desktop::IsPlasmaSession("KDE"));
    EXPECT_TRUE(desktop::IsPlasmaSession("ubuntu:KDE"));
    EXPECT_TRUE(desktop::IsPlasmaSession("KDE:other"));
    EXPECT_FALSE(desktop::IsPlasmaSession("XFCE"));
    EXPECT_FALSE(desktop::IsPlasmaSession("KDEX"));
    EXPECT_FALSE(desktop::IsPlasmaSession("kde"));
    EXPECT_FALSE(desktop::IsPlasmaSession(""));
    EXPECT_FALSE(desktop::IsPlasmaSession("::"));
}

// The names must end with a newline, or the Exec line would run on from the last of them.
std::string Entry(const std::string& names)
{
    return "[Desktop Entry]\nType=Application\n" + names + "Exec=/bin/true\n";
}

// Runs the whole chain on real files. Lines of 17 in kLatinArea give cells 112 wide, so the four
// visible entries are at x = 6, 118, 230 and 342 in the first row. The hidden file and the file
// inside the folder must not take a cell.
TEST(PlasmaFirstRunSource, PlacesTheDesktopFolderAsPlasmaArrangesIt)
{
    TempDir dir;
    const auto desktopDir = dir.path() / "Desktop";
    dir.Write("Desktop/korvalin.desktop", Entry("Name=Korvalin\nName[zh_CN]=啊游戏\n"));
    dir.Write("Desktop/b.txt", "");
    dir.Write("Desktop/Zeta.txt", "");
    dir.Write("Desktop/.hidden", "");
    dir.Write("Desktop/folder/inner.txt", "");
    dir.Write("config/plasma-org.kde.plasma.desktop-appletsrc",
              Fixture("plasma-first-run-appletsrc"));
    const DesktopLayout layout{{kScreen}, kLatinArea, 17};
    struct Case
    {
        const char* name;
        // The messages locale picks the Name an entry is sorted by, the collation locale decides
        // how names compare. The Chinese case needs both: one selects 啊游戏, the other puts it
        // before b.txt.
        std::string collation;
        std::string messages;
        std::vector<DesktopIcon> expected;
    };
    // The folder first; the icons carry the labels the search compares, the unlocalised Name.
    const Case cases[] = {
        {"CodePoints",
         "C",
         "C",
         {{u"folder", 6, 0}, {u"Korvalin", 118, 0}, {u"Zeta.txt", 230, 0}, {u"b.txt", 342, 0}}},
        {"EnUs",
         "en_US.UTF-8",
         "en_US.UTF-8",
         {{u"folder", 6, 0}, {u"b.txt", 118, 0}, {u"Korvalin", 230, 0}, {u"Zeta.txt", 342, 0}}},
        // Sorted by the Chinese name it shows, before the Latin names.
        {"ZhCnName",
         "zh_CN.UTF-8",
         "zh_CN.UTF-8",
         {{u"folder", 6, 0}, {u"Korvalin", 118, 0}, {u"b.txt", 230, 0}, {u"Zeta.txt", 342, 0}}},
    };
    // The locales are fixed when a source is constructed, so each case needs its own; the files
    // stay the same.
    for (const auto& c : cases) {
        desktop::PlasmaFirstRunSource source(desktopDir, dir.path() / "config", c.collation,
                                             c.messages);
        EXPECT_EQ(source.Icons(layout), c.expected) << c.name;
    }
}

// One source is kept while the settings file is missing, then written, then replaced. Icons()
// therefore has to read the settings on each call; a result kept from the constructor or an
// earlier call would fail here.
TEST(PlasmaFirstRunSource, PredictsNothingWherePlasmaDoesNotArrangeByItself)
{
    TempDir dir;
    const auto desktopDir = dir.path() / "Desktop";
    dir.Write("Desktop/korvalin.desktop", Entry("Name=Korvalin\n"));
    const auto config = dir.path() / "config";
    const auto applets = config / "plasma-org.kde.plasma.desktop-appletsrc";
    const DesktopLayout layout{{kScreen}, kLatinArea, 17};
    desktop::PlasmaFirstRunSource source(desktopDir, config, "C", "C");

    EXPECT_TRUE(source.Icons(layout).empty()) << "no settings file";
    dir.Write(applets, Folder("positions={\"1920x1080\":[\"1\"\\\\,\"17\"\\\\,"
                              "\"desktop:/korvalin.desktop\"\\\\,\"0\"\\\\,\"3\"]}\n"));
    EXPECT_TRUE(source.Icons(layout).empty()) << "positions stored";
    dir.Write(applets, Folder(""));
    // The control: with these settings and this layout there is a prediction. The checks after it
    // change one input each, so an empty result comes from that input alone.
    ASSERT_EQ(source.Icons(layout), (std::vector<DesktopIcon>{{u"Korvalin", 6, 0}}));
    EXPECT_TRUE(source.Icons({{kScreen}, kLatinArea, 0}).empty()) << "no line height";
    EXPECT_TRUE(source.Icons({{}, kLatinArea, 17}).empty()) << "no screens";
    // 50 x 50 is smaller than the natural cell of 108 x 114.
    EXPECT_TRUE(source.Icons({{kScreen}, {0, 0, 50, 50}, 17}).empty()) << "no cell fits";
    desktop::PlasmaFirstRunSource noFolder(dir.path() / "missing", config, "C", "C");
    EXPECT_TRUE(noFolder.Icons(layout).empty()) << "no desktop folder";
}

// The limit is inclusive and applies to visible entries. Beyond it the answer is empty as a whole,
// not a list cut short.
TEST(PlasmaFirstRunSource, PredictsNothingForAnOverfullFolder)
{
    TempDir dir;
    const auto desktopDir = dir.path() / "Desktop";
    dir.Write("Desktop/korvalin.desktop", Entry("Name=Korvalin\n"));
    dir.Write("config/plasma-org.kde.plasma.desktop-appletsrc", Folder(""));
    const DesktopLayout layout{{kScreen}, kLatinArea, 17};
    desktop::PlasmaFirstRunSource source(desktopDir, dir.path() / "config", "C", "C");
    // Hidden files do not count towards the limit.
    for (std::size_t n = 0; n < desktop::kPlasmaFirstRunEntries; ++n)
        dir.Write("Desktop/." + std::to_string(n), "");
    // Starts at 1 because the shortcut is already one visible entry, which brings the folder
    // exactly to the limit.
    for (std::size_t n = 1; n < desktop::kPlasmaFirstRunEntries; ++n)
        dir.Write("Desktop/" + std::to_string(n), "");
    // Asks only for some result, not for one icon per entry, because the grid has 153 cells
    // whatever the limit is.
    EXPECT_FALSE(source.Icons(layout).empty()) << "at the limit";
    dir.Write("Desktop/one more", "");
    EXPECT_TRUE(source.Icons(layout).empty()) << "beyond the limit";
}

} // namespace
