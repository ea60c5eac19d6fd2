/*
 * Checks that icon positions stored by different desktop managers come back as labelled screen
 * pixels. Each test writes a manager's settings into a temporary folder, or hands over GIO records
 * in memory, then asks one source for its icons under a given layout and compares the whole list,
 * order included. The label tests cover the step that turns a file into the text under its icon.
 * The last test chains the sources through CollectIcons. Layouts matter as much as files: the work
 * area, screen list and line height decide which file is read or where a cell lies.
 */
#include "platform/desktop/DesktopIconSources.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

namespace fs = std::filesystem;
using desktop::DesktopIcon;
using desktop::DesktopLayout;
using desktop::PcmanfmSource;

// One full HD screen whose work area is 28 pixels shorter than the screen. The line height is left
// out here, so tests that need Plasma's grid build a layout of their own.
const DesktopLayout kLayout{{{0, 0, 1920, 1080}}, {0, 0, 1920, 1052}};

// The name goes in as it is, without key file escaping, so callers must pass names that need none.
std::string Entry(const std::string& name)
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/bin/true\n";
}

struct LabelCase
{
    const char* name;
    std::string fileName;
    std::optional<std::string> content; // nothing: no file at all
    std::u16string expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
// messages instead of the struct's raw bytes.
void PrintTo(const LabelCase& c, std::ostream* os)
{
    *os << c.name;
}

class IconLabelTest : public testing::TestWithParam<LabelCase>
{
};

TEST_P(IconLabelTest, IsTheEntrysNameOrTheFileName)
{
    TempDir dir;
    if (GetParam().content)
        dir.Write(GetParam().fileName, *GetParam().content);
    EXPECT_EQ(desktop::IconLabel(dir.path() / GetParam().fileName), GetParam().expected);
}

// The fallback is always the full file name, extension included. An entry's name counts only when
// the file ends in .desktop, has a plain Name key and that value's escapes are valid: "a\qb" holds
// an unknown escape, so the label is "k.desktop". A translated name is passed over even when it
// comes first.
const LabelCase kLabelCases[] = {
    {"DesktopEntry", "korvalin.desktop", Entry("Korvalin 游戏"), u"Korvalin 游戏"},
    {"LocalisedNameIgnored", "k.desktop", "[Desktop Entry]\nName[zh_CN]=游戏\nName=Game\n",
     u"Game"},
    {"EntryWithoutName", "k.desktop", "[Desktop Entry]\nType=Application\n", u"k.desktop"},
    {"EntryWithBadName", "k.desktop", "[Desktop Entry]\nName=a\\qb\n", u"k.desktop"},
    {"EntryContentInOtherFile", "k.txt", Entry("Korvalin"), u"k.txt"},
    {"OtherFile", "notes 游戏.txt", "text", u"notes 游戏.txt"},
    {"MissingFile", "gone.desktop", std::nullopt, u"gone.desktop"},
};

// The case names become part of the test names, so they must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Files, IconLabelTest, testing::ValuesIn(kLabelCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The extension alone is not enough: a directory has no entry to read, so its label keeps
// ".desktop".
TEST(IconLabel, OfAFolderNamedLikeAnEntryIsItsName)
{
    TempDir dir;
    fs::create_directories(dir.path() / "folder.desktop");
    EXPECT_EQ(desktop::IconLabel(dir.path() / "folder.desktop"), u"folder.desktop");
}

class PcmanfmSourceTest : public testing::Test
{
protected:
    fs::path Desktop() const { return m_dir.path() / "Desktop"; }
    fs::path Config() const { return m_dir.path() / "config"; }
    // Takes a full path built from Desktop() or Config() and makes it relative again, because
    // TempDir::Write adds its own root. The file need not exist yet.
    void Write(const fs::path& relative, const std::string& content)
    {
        m_dir.Write(fs::relative(relative, m_dir.path()), content);
    }
    // Sets the modification time explicitly, since files written one right after the other could
    // carry times too close to order reliably.
    void Age(const fs::path& file, int hours)
    {
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(hours));
    }

    TempDir m_dir;
};

TEST_F(PcmanfmSourceTest, ReportsItemsStillOnTheDesktopWithTheirLabels)
{
    Write(Desktop() / "korvalin.desktop", Entry("Korvalin"));
    Write(Desktop() / "notes.txt", "");
    // Just two of these sections name an item on the desktop. "[*]" holds general settings,
    // "deleted.desktop" has no file, and "../notes.txt" and "." are not names of items inside the
    // folder, although "." does lead to an existing directory.
    Write(Config() / "pcmanfm/default/desktop-items-0.conf", "[*]\nwallpaper_mode=color\n"
                                                             "[korvalin.desktop]\nx=600\ny=400\n"
                                                             "[deleted.desktop]\nx=1\ny=1\n"
                                                             "[../notes.txt]\nx=2\ny=2\n"
                                                             "[.]\nx=3\ny=3\n"
                                                             "[notes.txt]\nx=20\ny=30\n");
    PcmanfmSource source(PcmanfmSource::Flavour::Gtk, Desktop(), Config());
    EXPECT_EQ(source.Icons(kLayout),
              (std::vector<DesktopIcon>{{u"Korvalin", 600, 400}, {u"notes.txt", 20, 30}}));
}

TEST_F(PcmanfmSourceTest, ReadsTheProfileChangedLastFirst)
{
    Write(Desktop() / "k.desktop", Entry("K"));
    Write(Config() / "pcmanfm/LXDE/desktop-items-0.conf", "[k.desktop]\nx=10\ny=10\n");
    Write(Config() / "pcmanfm/default/desktop-items-0.conf", "[k.desktop]\nx=20\ny=20\n");
    Write(Config() / "pcmanfm/old/desktop-items-0.conf", "[k.desktop]\nx=30\ny=30\n");
    // A profile folder without an items file must add nothing and must not stop the others from
    // being read.
    Write(Config() / "pcmanfm/empty/pcmanfm.conf", "");
    // Ages of 2, 1 and 30 hours give the order default, LXDE, old, hence x values of 20, 10 and
    // 30. Neither the alphabet nor the order of writing gives that result.
    Age(Config() / "pcmanfm/LXDE/desktop-items-0.conf", 2);
    Age(Config() / "pcmanfm/default/desktop-items-0.conf", 1);
    Age(Config() / "pcmanfm/old/desktop-items-0.conf", 30);
    PcmanfmSource source(PcmanfmSource::Flavour::Gtk, Desktop(), Config());
    EXPECT_EQ(source.Icons(kLayout),
              (std::vector<DesktopIcon>{{u"K", 20, 20}, {u"K", 10, 10}, {u"K", 30, 30}}));
}

TEST_F(PcmanfmSourceTest, ReadsEachMonitorsFile)
{
    Write(Desktop() / "a", "");
    Write(Desktop() / "b", "");
    Write(Config() / "pcmanfm/default/desktop-items-0.conf", "[a]\nx=10\ny=10\n");
    Write(Config() / "pcmanfm/default/desktop-items-1.conf", "[b]\nx=10\ny=10\n");
    // Two screens use the files numbered 0 and 1. This third one has no screen, and reading it
    // would report "a" twice.
    Write(Config() / "pcmanfm/default/desktop-items-2.conf", "[a]\nx=10\ny=10\n");
    // Stored positions are relative to their monitor: "b" at x=10 on the screen starting at 1920
    // is reported at 1930.
    DesktopLayout twoScreens{{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}, {0, 0, 3200, 1080}};
    PcmanfmSource source(PcmanfmSource::Flavour::Gtk, Desktop(), Config());
    EXPECT_EQ(source.Icons(twoScreens),
              (std::vector<DesktopIcon>{{u"a", 10, 10}, {u"b", 1930, 10}}));
    // Without screens there is no origin to add, so no file yields an icon.
    EXPECT_TRUE(source.Icons({}).empty());
}

TEST_F(PcmanfmSourceTest, QtFlavourReadsItsOwnFolderAndFormat)
{
    Write(Desktop() / "My Game.desktop", Entry("Korvalin"));
    // The Qt flavour percent-encodes the section name and keeps both coordinates in one value.
    // "My%20Game.desktop" must be decoded before the file is looked up.
    Write(Config() / "pcmanfm-qt/lxqt/desktop-items-0.conf",
          "[My%20Game.desktop]\npos=@Point(120 240)\n");
    // A decoy in the GTK flavour's folder: if it were read, an icon at 1,1 would appear.
    Write(Config() / "pcmanfm/default/desktop-items-0.conf", "[My Game.desktop]\nx=1\ny=1\n");
    PcmanfmSource source(PcmanfmSource::Flavour::Qt, Desktop(), Config());
    EXPECT_EQ(source.Icons(kLayout), (std::vector<DesktopIcon>{{u"Korvalin", 120, 240}}));
}

TEST(XfdesktopSource, ReadsTheFileForTheCurrentWorkArea)
{
    TempDir dir;
    auto entry = dir.Write("Desktop/korvalin.desktop", Entry("Korvalin"));
    // The file name carries the work area less 16 pixels each way: 1920x1052 becomes 1904x1036.
    // Sections are full paths, and a path whose file is gone is dropped, while "Trash" is no path
    // and keeps its own name as label.
    dir.Write("config/xfce4/desktop/icons.screen0-1904x1036.rc",
              "[" + entry.string() +
                  "]\nrow=0\ncol=0\n"
                  "[" +
                  (dir.path() / "Desktop/deleted.txt").string() +
                  "]\nrow=0\ncol=1\n"
                  "[Trash]\nrow=2\ncol=3\n");
    dir.Write("config/xfce4/desktop/icons.screen0-1264x1008.rc", "[Other]\nrow=0\ncol=0\n");
    // Cells are 104 pixels wide and 114 high, starting at 22,17. Row 2, column 3 therefore gives x
    // = 22 + 3*104 = 334 and y = 17 + 2*114 = 245.
    desktop::XfdesktopSource source(dir.path() / "config");
    EXPECT_EQ(source.Icons(kLayout),
              (std::vector<DesktopIcon>{{u"Korvalin", 22, 17}, {u"Trash", 334, 245}}));
    // A 1000x700 work area matches neither file name, and no other size's file is used instead.
    EXPECT_TRUE(source.Icons({{{0, 0, 1920, 1080}}, {0, 0, 1000, 700}}).empty());
}

TEST(GioMetadataSource, TakesTheVisibleFilesPositionsInNameOrder)
{
    TempDir dir;
    auto desktopDir = dir.path() / "Desktop";
    const auto entry = dir.Write("Desktop/b.desktop", Entry("Korvalin"));
    int reads = 0;
    // The records come out of order on purpose. The hidden file is left out despite its position,
    // "-c" has none, and the rest are sorted by file name, so "a file" precedes "b.desktop".
    auto read = [&] {
        ++reads;
        return std::vector<desktop::GioFileInfo>{
            {entry.string(), {{"metadata::caja-icon-position", "70,80"}}},
            {(desktopDir / ".hidden").string(), {{"metadata::caja-icon-position", "1,1"}}},
            {(desktopDir / "-c").string(), {}},
            {(desktopDir / "a file").string(), {{"metadata::nautilus-icon-position", "600,400"}}},
        };
    };
    desktop::GioMetadataSource source(read);
    EXPECT_EQ(source.Icons(kLayout),
              (std::vector<DesktopIcon>{{u"a file", 600, 400}, {u"Korvalin", 70, 80}}));
    // One call to Icons must run the reader just once, as a real read may be slow.
    EXPECT_EQ(reads, 1);
}

TEST(GioMetadataSource, NothingReadMeansNoIcons)
{
    desktop::GioMetadataSource source([] { return std::vector<desktop::GioFileInfo>(); });
    EXPECT_TRUE(source.Icons(kLayout).empty());
}

TEST(PlasmaFolderSource, ReadsTheDesktopsFilesThatAreStillThere)
{
    TempDir dir;
    dir.Write("Desktop/korvalin.desktop", Entry("Korvalin"));
    dir.Write("Desktop/notes x.txt", "");
    dir.Write("Desktop/sub/inner.txt", "");
    auto desktopDir = dir.path() / "Desktop";
    // Cells 112 wide and 115 high (a 1036-pixel work area, lines 16 high).
    dir.Write("config/plasma-org.kde.plasma.desktop-appletsrc",
              "[Containments][1]\nlastScreen=0\nplugin=org.kde.plasma.folder\n\n"
              "[Containments][1][General]\npositions={\"1920x1080\":[\"2\"\\\\,\"17\"\\\\,"
              "\"desktop:/korvalin.desktop\"\\\\,\"1\"\\\\,\"2\"\\\\,"
              "\"file://" +
                  desktopDir.string() +
                  "/notes%20x.txt\"\\\\,\"0\"\\\\,\"0\"\\\\,"
                  "\"desktop:/gone.txt\"\\\\,\"0\"\\\\,\"1\"\\\\,"
                  "\"desktop:/sub/inner.txt\"\\\\,\"0\"\\\\,\"3\"\\\\,"
                  "\"desktop:/%zz\"\\\\,\"0\"\\\\,\"4\"\\\\,"
                  "\"file:///elsewhere/korvalin.desktop\"\\\\,\"0\"\\\\,\"5\"\\\\,"
                  "\"desktop:/..\"\\\\,\"0\"\\\\,\"6\"]}\n");
    desktop::PlasmaFolderSource source(desktopDir, dir.path() / "config");
    const DesktopLayout layout{{{0, 0, 1920, 1080}}, {0, 0, 1920, 1036}, 16};
    EXPECT_EQ(source.Icons(layout),
              (std::vector<DesktopIcon>{{u"Korvalin", 230, 115}, {u"notes x.txt", 6, 0}}));
    // The cell height depends on the line height, so a height of 0 gives no grid and no icons. The
    // same goes for an empty screen list.
    EXPECT_TRUE(source.Icons({{{0, 0, 1920, 1080}}, {0, 0, 1920, 1036}, 0}).empty());
    EXPECT_TRUE(source.Icons({{}, {0, 0, 1920, 1036}, 16}).empty());
    desktop::PlasmaFolderSource noFile(desktopDir, dir.path() / "missing");
    EXPECT_TRUE(noFile.Icons(layout).empty());
}

// The same icon placed by every manager at once: the sources answer one after the other.
TEST(StandardIconSources, AskGioThenXfdesktopThenPcmanfmThenPcmanfmQtThenPlasma)
{
    TempDir dir;
    auto entry = dir.Write("Desktop/k.desktop", Entry("K"));
    dir.Write("config/xfce4/desktop/icons.screen0-1904x1036.rc",
              "[" + entry.string() + "]\nrow=0\ncol=0\n");
    dir.Write("config/pcmanfm/default/desktop-items-0.conf", "[k.desktop]\nx=2\ny=2\n");
    dir.Write("config/pcmanfm-qt/default/desktop-items-0.conf", "[k.desktop]\npos=@Point(3 3)\n");
    dir.Write("config/plasma-org.kde.plasma.desktop-appletsrc",
              "[Containments][1]\nlastScreen=0\nplugin=org.kde.plasma.folder\n"
              "[Containments][1][General]\n"
              "positions={\"1920x1080\":[\"1\",\"17\",\"desktop:/k.desktop\",\"1\",\"0\"]}\n");
    auto readGio = [&] {
        return std::vector<desktop::GioFileInfo>{
            {entry.string(), {{"metadata::nautilus-icon-position", "1,1"}}}};
    };
    // Each manager's position is different, so the expected list shows which source answered at
    // which place.
    auto sources =
        desktop::StandardIconSources(dir.path() / "Desktop", dir.path() / "config", readGio);
    // The 1052-pixel work area holds 9 rows of 116 pixels.
    const DesktopLayout layout{kLayout.screens, kLayout.workArea, 16};
    // Equal labels are not merged: all five positions of "K" are kept, in source order.
    EXPECT_EQ(desktop::CollectIcons(sources, layout),
              (std::vector<DesktopIcon>{
                  {u"K", 1, 1}, {u"K", 22, 17}, {u"K", 2, 2}, {u"K", 3, 3}, {u"K", 6, 116}}));
}

} // namespace
