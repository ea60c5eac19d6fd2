/*
 * Tests how a desktop shortcut gets its name, when it is made at all and when it is refused
 * because other users could change the program. The table tests feed DecideShortcutName,
 * OthersCanChange and PathAndFoldersAbove with plain values. InstallDesktopShortcut is then run
 * against FakeDesktopServices, which records the calls and debug lines, and finally against the
 * real services with a private home, where the files left on disk are compared. In both settings
 * the name is returned even when no shortcut is made.
 */
#include "launcher/DesktopShortcut.h"

#include "platform/codepage/LegacyCodePage.h"
#include "platform/codepage/Utf8.h"
#include "platform/desktop/FakeDesktopServices.h"
#include "platform/desktop/KeyFile.h"
#include "support/CaseName.h"
#include "support/PrivateHome.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>

namespace {

namespace fs = std::filesystem;
using desktop::ExecutableNaming;
using desktop::FakeDesktopServices;
using shortcut::NameDecision;

// The same rule on the system it was first written for, to replay its cases.
constexpr ExecutableNaming kWindows{'\\', 4, ".exe"};
// Nothing is cut from the file name and nothing is added, so here both decisions carry the name as
// it stands, dots included.
constexpr ExecutableNaming kLinux{'/', 0, ""};

// One row of the naming table: a program path and a desktop folder under one system's naming, with
// the decision they must lead to.
struct NameCase
{
    // Becomes part of the test's name, so it has to be unique in the table and made of letters and
    // digits.
    const char* name;
    ExecutableNaming naming;
    std::u16string executable;
    std::u16string desktopDirectory;
    NameDecision expected; // the name as UTF-16 text converted to the legacy code page
};

// GoogleTest finds this by the argument's namespace and prints the case's name in messages instead
// of the raw bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecideShortcutNameTest : public testing::TestWithParam<NameCase>
{
};

// Both paths go through the legacy code page first, because the rule works on those bytes. That is
// what makes the rows with double-byte characters meaningful.
TEST_P(DecideShortcutNameTest, NamesTheShortcutAndDecidesWhetherToMakeIt)
{
    const auto& c = GetParam();
    EXPECT_EQ(shortcut::DecideShortcutName(codepage::ToLegacy(c.executable),
                                           codepage::ToLegacy(c.desktopDirectory), c.naming),
              c.expected);
}

// The decision for a program outside the desktop folder: a shortcut of this name is to be made.
NameDecision Make(const std::u16string& name)
{
    return {codepage::ToLegacy(name), true};
}
// The decision for a program that already lies on the desktop: the name is still reported, but no
// shortcut is wanted. Under kWindows the name ends in ".exe" again, always in lower case, so
// GAME.EXE gives GAME.exe.
NameDecision Keep(const std::u16string& name)
{
    return {codepage::ToLegacy(name), false};
}

// Longer than the 200 bytes a name may have. The cut comes before the ending is dropped: 250
// letters and ".exe" become 200 letters, and taking 4 off leaves 196. Under kLinux nothing is
// dropped and 200 remain, or 100 characters of two bytes each. It must stand above the table,
// which copies it during initialization.
const std::u16string kLong(250, u'a');
// "孿" is two GBK bytes, the second of them a backslash.
const NameCase kNameCases[] = {
    {"WindowsElsewhere", kWindows, u"C:\\Games\\game.exe", u"C:\\Users\\u\\Desktop", Make(u"game")},
    {"WindowsInDesktop", kWindows, u"C:\\Users\\u\\Desktop\\game.exe", u"C:\\Users\\u\\Desktop",
     Keep(u"game.exe")},
    {"WindowsUpperCaseInDesktop", kWindows, u"C:\\Users\\u\\Desktop\\GAME.EXE",
     u"C:\\Users\\u\\Desktop", Keep(u"GAME.exe")},
    {"WindowsFolderDiffersInCase", kWindows, u"c:\\users\\u\\desktop\\game.exe",
     u"C:\\Users\\u\\Desktop", Make(u"game")},
    {"WindowsBelowDesktop", kWindows, u"C:\\Users\\u\\Desktop\\x\\game.exe",
     u"C:\\Users\\u\\Desktop", Make(u"game")},
    {"WindowsFourUnits", kWindows, u"C:\\G\\.exe", u"C:\\D", Make(u"")},
    {"WindowsFewerUnits", kWindows, u"C:\\G\\a.e", u"C:\\D", Make(u"")},
    {"WindowsShortNameInDesktop", kWindows, u"C:\\D\\a.e", u"C:\\D", Keep(u".exe")},
    {"WindowsLongName", kWindows, u"C:\\G\\" + kLong + u".exe", u"C:\\D",
     Make(std::u16string(196, u'a'))},
    {"WindowsSecondByteIsNoSeparator", kWindows, u"C:\\G\\孿x.exe", u"C:\\D", Make(u"孿x")},
    {"WindowsSecondByteIsNoFolderEnd", kWindows, u"C:\\D孿\\x.exe", u"C:\\D孿", Keep(u"x.exe")},
    {"WindowsNoSeparator", kWindows, u"game.exe", u"C:\\D", Make(u"game")},
    {"LinuxElsewhere", kLinux, u"/opt/korvalin/korvalin", u"/home/u/Desktop", Make(u"korvalin")},
    {"LinuxInDesktop", kLinux, u"/home/u/Desktop/korvalin", u"/home/u/Desktop", Keep(u"korvalin")},
    {"LinuxKeepsDots", kLinux, u"/opt/k/game.bin", u"/home/u/Desktop", Make(u"game.bin")},
    {"LinuxBelowDesktop", kLinux, u"/home/u/Desktop/k/korvalin", u"/home/u/Desktop",
     Make(u"korvalin")},
    {"LinuxFolderDiffersInCase", kLinux, u"/home/u/desktop/korvalin", u"/home/u/Desktop",
     Make(u"korvalin")},
    {"LinuxBackslashIsAName", kLinux, u"/opt/a\\b", u"/opt/a", Make(u"a\\b")},
    {"LinuxChinese", kLinux, u"/opt/游戏/开始游戏", u"/home/u/桌面", Make(u"开始游戏")},
    {"LinuxChineseInDesktop", kLinux, u"/home/u/桌面/开始游戏", u"/home/u/桌面", Keep(u"开始游戏")},
    {"LinuxLongName", kLinux, u"/opt/" + kLong, u"/home/u/Desktop",
     Make(std::u16string(200, u'a'))},
    {"LinuxLongNameCountsBytes", kLinux, u"/opt/" + std::u16string(150, u'游'), u"/home/u/Desktop",
     Make(std::u16string(100, u'游'))},
};

// Turns each row into a test of its own, so one failing path does not hide the others.
INSTANTIATE_TEST_SUITE_P(Paths, DecideShortcutNameTest, testing::ValuesIn(kNameCases), CaseName());

TEST(DecideShortcutName, MayCutADoubleByteCharacterInHalf)
{
    // One byte for the letter and 300 for the 150 characters make 301. The cut at 200 keeps the
    // letter, 99 whole characters (198 bytes) and the first byte of the next one.
    auto path = codepage::ToLegacy(u"/opt/a" + std::u16string(150, u'游'));
    auto decision = shortcut::DecideShortcutName(path, "/d", kLinux);
    // The size is in bytes of the legacy code page, not in characters.
    ASSERT_EQ(decision.shortcutName.size(), 200u);
    // The lone first byte at the end decodes to the replacement character.
    EXPECT_EQ(codepage::FromLegacy(decision.shortcutName),
              u"a" + std::u16string(99, u'游') + u"\uFFFD");
}

// GoogleTest builds a new fixture for each test, so a test may change m_paths or fill m_fake
// without affecting the next.
class InstallDesktopShortcutTest : public testing::Test
{
protected:
    FakeDesktopServices m_fake{kLinux};
    // The program's name has a space and Chinese characters, so the default paths already exercise
    // the conversion to the legacy code page and back.
    shortcut::ShortcutPaths m_paths{u"/opt/korvalin/Korvalin 游戏", u"/home/u/Desktop",
                                    u"/home/u/.local/share/applications",
                                    u"/home/u/.config/autostart"};
};

TEST_F(InstallDesktopShortcutTest, AsksThreeTimesWithEachFolderAsTheDescription)
{
    EXPECT_EQ(shortcut::InstallDesktopShortcut(m_paths, m_fake),
              codepage::ToLegacy(u"Korvalin 游戏"));
    using Call = FakeDesktopServices::ShortcutCall;
    // Comparing the whole vector checks the number and the order of the calls as well as their
    // contents. Target and name stay the same; the folder is what changes.
    EXPECT_EQ(m_fake.shortcutCalls,
              (std::vector<Call>{{m_paths.executable, m_paths.desktopDirectory, u"Korvalin 游戏"},
                                 {m_paths.executable, m_paths.programsFolder, u"Korvalin 游戏"},
                                 {m_paths.executable, m_paths.startupFolder, u"Korvalin 游戏"}}));
}

TEST_F(InstallDesktopShortcutTest, MakesNoShortcutForAProgramOnTheDesktop)
{
    // The program's folder equals m_paths.desktopDirectory exactly, which is the condition for
    // keeping the name and asking for nothing.
    m_paths.executable = u"/home/u/Desktop/Korvalin";
    EXPECT_EQ(shortcut::InstallDesktopShortcut(m_paths, m_fake), "Korvalin");
    EXPECT_TRUE(m_fake.shortcutCalls.empty());
}

TEST_F(InstallDesktopShortcutTest, FollowsTheSystemsNaming)
{
    // The naming comes from the services object passed in, so the backslash rules can be tested on
    // any system.
    FakeDesktopServices windows{kWindows};
    m_paths.executable = u"C:\\Games\\game.exe";
    EXPECT_EQ(shortcut::InstallDesktopShortcut(m_paths, windows), "game");
    // An assertion that ends the test here keeps the index below from reading an empty vector.
    ASSERT_EQ(windows.shortcutCalls.size(), 3u);
    EXPECT_EQ(windows.shortcutCalls[0].baseName, u"game");
}

// Only the name goes through the legacy code page; the shortcut still points at the program.
TEST_F(InstallDesktopShortcutTest, KeepsTheTargetAndFoldersTheLegacyCodePageCannotHold)
{
    m_paths.executable = u"/opt/😀/游戏😀";
    m_paths.desktopDirectory = u"/home/😀/Desktop";
    // The emoji is two UTF-16 units but becomes a single question mark.
    EXPECT_EQ(shortcut::InstallDesktopShortcut(m_paths, m_fake), codepage::ToLegacy(u"游戏?"));
    ASSERT_EQ(m_fake.shortcutCalls.size(), 3u);
    // The target and the description still hold the emoji, which shows that they were not built
    // from the converted name.
    EXPECT_EQ(m_fake.shortcutCalls[0],
              (FakeDesktopServices::ShortcutCall{u"/opt/😀/游戏😀", u"/home/😀/Desktop", u"游戏?"}));
}

TEST(ShortcutPaths, AreTheServicesFolders)
{
    // Four different values make sure that a mix-up between two folders cannot pass unnoticed.
    FakeDesktopServices fake{kLinux};
    fake.executablePath = u"/e";
    fake.desktopDirectory = u"/d";
    fake.programsFolder = u"/p";
    fake.startupFolder = u"/s";
    auto paths = shortcut::ShortcutPaths::Of(fake);
    EXPECT_EQ(paths.executable, u"/e");
    EXPECT_EQ(paths.desktopDirectory, u"/d");
    EXPECT_EQ(paths.programsFolder, u"/p");
    EXPECT_EQ(paths.startupFolder, u"/s");
}

// One row for OthersCanChange: an owner and mode, and whether someone other than the user or root
// could alter the file or folder.
struct AccessCase
{
    const char* name;
    desktop::FileAccess access;
    bool othersCanChange;
};

TEST(OthersCanChange, WriteBitsForOthersAndForeignOwnersCount)
{
    // Files owned by this id or by root (0) are acceptable; 1001 below stands for a foreign user.
    constexpr std::uint32_t kUser = 1000;
    // The modes are octal and include the file type as stat reports it: 040000 for a folder,
    // 0100000 for a regular file, 0120000 for a symbolic link. The write bits for group and others
    // are 022, so 0775 has one of them set and counts, while 0755 has none. The sticky bit is no
    // excuse, and a foreign owner counts even with mode 0700, since an owner can change the mode
    // at will.
    const AccessCase cases[] = {
        {"OwnFolder", {kUser, 040755}, false},
        {"OwnPrivateFolder", {kUser, 040700}, false},
        {"RootsFolder", {0, 040755}, false},
        {"OwnReadOnlyFile", {kUser, 0100555}, false},
        {"GroupWritable", {kUser, 040775}, true},
        {"OthersWritable", {kUser, 040757}, true},
        {"StickyAndWritableByAll", {0, 041777}, true},
        {"StickyAndGroupWritable", {0, 041770}, true},
        {"WritableFile", {kUser, 0100777}, true},
        {"AnotherUsersFolder", {1001, 040755}, true},
        {"AnotherUsersPrivateFile", {1001, 0100700}, true},
        {"SymbolicLink", {kUser, 0120777}, true},
    };
    for (const AccessCase& c : cases) {
        // Names the row in a failure message, as all rows run inside one test.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shortcut::OthersCanChange(c.access, kUser), c.othersCanChange);
    }
}

// The list runs from the path itself upwards, which gives the safety check every place where the
// program could be swapped.
TEST(PathAndFoldersAbove, GoesFromTheFileUpToTheTopmostFolder)
{
    using Paths = std::vector<std::u16string>;
    // The root folder keeps its separator and appears as "/", not as an empty string.
    EXPECT_EQ(shortcut::PathAndFoldersAbove(u"/opt/k/korvalin", '/'),
              (Paths{u"/opt/k/korvalin", u"/opt/k", u"/opt", u"/"}));
    EXPECT_EQ(shortcut::PathAndFoldersAbove(u"/korvalin", '/'), (Paths{u"/korvalin", u"/"}));
    // The root is its own topmost folder and must be listed once.
    EXPECT_EQ(shortcut::PathAndFoldersAbove(u"/", '/'), Paths{u"/"});
    // A drive ends the list as "C:", without the backslash.
    EXPECT_EQ(shortcut::PathAndFoldersAbove(u"C:\\G\\game.exe", '\\'),
              (Paths{u"C:\\G\\game.exe", u"C:\\G", u"C:"}));
    // Without a separator there is no folder to add, and an empty path gives an empty list.
    EXPECT_EQ(shortcut::PathAndFoldersAbove(u"game", '/'), Paths{u"game"});
    EXPECT_TRUE(shortcut::PathAndFoldersAbove(u"", '/').empty());
}

// One row for the safety test: a single place on the program's path gets the given access, and the
// row says whether shortcuts may still be made.
struct ChangeableCase
{
    const char* name;
    std::u16string path; // the one file or folder of /opt/games/k/korvalin with this access
    // No value means the access could not be determined, which must lead to a refusal just like a
    // writable folder.
    std::optional<desktop::FileAccess> access;
    bool shortcutMade;
};

void PrintTo(const ChangeableCase& c, std::ostream* os)
{
    *os << c.name;
}

class ShortcutSafetyTest : public testing::TestWithParam<ChangeableCase>
{
};

// The program lies outside the desktop folder in all rows, so a missing shortcut can be put down
// to the access and not to the naming rule.
TEST_P(ShortcutSafetyTest, NoShortcutToAProgramOthersCanChange)
{
    const auto& c = GetParam();
    FakeDesktopServices fake{kLinux};
    // The other places on the path keep the fake's own answers. Those have to be acceptable, as
    // the row that expects shortcuts sets just one place itself.
    fake.access[c.path] = c.access;
    const shortcut::ShortcutPaths paths{u"/opt/games/k/korvalin", u"/home/u/Desktop", u"/p", u"/s"};
    // A refusal does not change the returned name, so callers cannot recognise it from the result.
    EXPECT_EQ(shortcut::InstallDesktopShortcut(paths, fake), "korvalin");
    if (c.shortcutMade) {
        EXPECT_EQ(fake.shortcutCalls.size(), 3u);
        EXPECT_TRUE(fake.DebugLines().empty());
    } else {
        EXPECT_TRUE(fake.shortcutCalls.empty());
        // Exactly one line is expected, and it names the file or folder at fault rather than the
        // program.
        EXPECT_EQ(fake.DebugLines(), std::vector{shortcut::ShortcutRefusedLine(c.path)});
    }
}

// The rows place the fault at the program, at folders between and at the root, because one
// changeable folder anywhere above is enough to replace what lies below it. The id 1000 is the
// user's own here and 1001 a foreign one.
const ChangeableCase kChangeableCases[] = {
    {"EverythingRootsOrOwn", u"/opt/games/k", desktop::FileAccess{1000, 040700}, true},
    {"WorldWritableStickyFolder", u"/opt/games", desktop::FileAccess{0, 041777}, false},
    {"WorldWritableFolder", u"/opt/games/k", desktop::FileAccess{1000, 040777}, false},
    {"GroupWritableFolder", u"/opt", desktop::FileAccess{0, 040775}, false},
    {"TopmostFolder", u"/", desktop::FileAccess{0, 041777}, false},
    {"WritableProgram", u"/opt/games/k/korvalin", desktop::FileAccess{1000, 0100777}, false},
    {"AnotherUsersFolder", u"/opt/games/k", desktop::FileAccess{1001, 040755}, false},
    {"FolderThatCannotBeLookedAt", u"/opt/games", std::nullopt, false},
};

// The prefix Access sets these tests apart in the test list.
INSTANTIATE_TEST_SUITE_P(Access, ShortcutSafetyTest, testing::ValuesIn(kChangeableCases),
                         CaseName());

// The same with this system's services writing real files into a private home.
class InstallDesktopShortcutOnLinuxTest : public testing::Test
{
protected:
    // Lists folders as well as files, relative to the given folder, so a stray empty directory
    // would also show up in a comparison.
    std::vector<fs::path> Files(const fs::path& folder) const
    {
        std::vector<fs::path> files;
        // With the error code, a folder that does not exist gives an empty list instead of an
        // exception.
        std::error_code error;
        for (const auto& e : fs::recursive_directory_iterator(folder, error))
            files.push_back(fs::relative(e.path(), folder));
        // Directory order is unspecified; sorting makes the result comparable with a fixed list.
        std::sort(files.begin(), files.end());
        return files;
    }

    // A program in a folder only its owner can change (the system's temporary folder, where
    // the private home lies, is every user's).
    std::u16string Program(const std::string& name) const
    {
        const auto file = m_programs.Write(name, "#!/bin/sh\n");
        // Sets mode 0755 outright. Under a umask that leaves the group its write bit, the new file
        // would otherwise be refused.
        fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        return codepage::FromUtf8(file.string());
    }

    // Members are built in this order and destroyed in reverse, so the private home exists for the
    // whole life of m_services.
    PrivateHome m_home;
    // The folders above this one are checked too, so the tests need KORVALIN_BINARY_DIR to lie
    // where neither the group nor others can write.
    TempDir m_programs{KORVALIN_BINARY_DIR};
    std::unique_ptr<desktop::DesktopServices> m_services = desktop::CreateDesktopServices(u"");
};

TEST_F(InstallDesktopShortcutOnLinuxTest, FirstAttemptWritesTheOnlyShortcut)
{
    auto paths = shortcut::ShortcutPaths::Of(*m_services);
    // The services report the running test binary, so the path is replaced by that of the prepared
    // program.
    paths.executable = Program("Korvalin 游戏");
    EXPECT_EQ(shortcut::InstallDesktopShortcut(paths, *m_services),
              codepage::ToLegacy(u"Korvalin 游戏"));
    // The whole home is listed, which also proves that no applications or autostart folder was
    // created. The desktop folder is called "Bureau" here, so a hard-coded "Desktop" would fail.
    EXPECT_EQ(Files(m_home.Home()),
              (std::vector<fs::path>{".config", ".config/user-dirs.dirs", "Bureau",
                                     "Bureau/Korvalin 游戏.desktop"}));
    auto groups = desktop::ParseKeyFile(ReadFile(m_home.Desktop() / "Korvalin 游戏.desktop"));
    ASSERT_EQ(groups.size(), 1u);
    // The description is the desktop folder, the first of the three that are passed, so the later
    // calls did not overwrite the entry.
    EXPECT_EQ(*groups.front().Find("Comment"), m_home.Desktop().string());
}

TEST_F(InstallDesktopShortcutOnLinuxTest, LeavesAnOldShortcutAsItIs)
{
    // Exec points to a different program, so any rewriting of the file would change its text.
    const std::string oldEntry = "[Desktop Entry]\nType=Application\nName=korvalin\nExec=/old\n";
    auto old = m_home.Dir().Write("home/Bureau/korvalin.desktop", oldEntry);
    auto paths = shortcut::ShortcutPaths::Of(*m_services);
    paths.executable = Program("korvalin");
    EXPECT_EQ(shortcut::InstallDesktopShortcut(paths, *m_services), "korvalin");
    EXPECT_EQ(ReadFile(old), oldEntry);
    // The existing file must also not gain a neighbour under another name.
    EXPECT_EQ(Files(m_home.Desktop()), std::vector<fs::path>{"korvalin.desktop"});
}

TEST_F(InstallDesktopShortcutOnLinuxTest, WritesNothingForAProgramOnTheDesktop)
{
    auto paths = shortcut::ShortcutPaths::Of(*m_services);
    // No file is created at this path; the naming rule is given just the two paths as text.
    paths.executable = codepage::FromUtf8((m_home.Desktop() / "korvalin").string());
    EXPECT_EQ(shortcut::InstallDesktopShortcut(paths, *m_services), "korvalin");
    EXPECT_TRUE(Files(m_home.Desktop()).empty());
}

// The player's home is reached through a symbolic link and the program lies on its desktop:
// no second icon beside it.
TEST_F(InstallDesktopShortcutOnLinuxTest, WritesNothingForAProgramOnTheDesktopOfALinkedHome)
{
    const fs::path link = m_home.Root() / "linked-home";
    fs::create_directory_symlink(m_home.Home(), link);
    // Both variables have to lead through the link and be set before the folders are asked for;
    // otherwise the desktop path would not differ from the resolved one.
    m_home.Environment().Set("HOME", link.string());
    m_home.Environment().Set("XDG_CONFIG_HOME", (link / ".config").string());
    auto paths = shortcut::ShortcutPaths::Of(*m_services);
    // The executable's path comes resolved from the system.
    paths.executable = codepage::FromUtf8((fs::canonical(m_home.Desktop()) / "korvalin").string());
    // The plain text of the linked desktop path differs from the program's folder, so this holds
    // only if both are brought to the same form before the comparison.
    EXPECT_EQ(shortcut::InstallDesktopShortcut(paths, *m_services), "korvalin");
    EXPECT_TRUE(Files(m_home.Desktop()).empty());
    // The desktop being empty is not enough: a later call could have put the entry in the programs
    // folder instead.
    EXPECT_FALSE(fs::exists(m_home.Home() / ".local/share/applications/korvalin.desktop"));
}

// A copy of the program in a folder every user can write, sticky as /tmp is or not: another
// user could put a program of their own in its place once it is gone.
TEST_F(InstallDesktopShortcutOnLinuxTest, WritesNothingForAProgramInAFolderOthersCanWrite)
{
    // The first round uses mode 01777 and the second 0777.
    for (auto mode : {fs::perms::all | fs::perms::sticky_bit, fs::perms::all}) {
        // The mode appears in decimal in a failure message: 1023 with the sticky bit, 511 without.
        SCOPED_TRACE(static_cast<int>(mode));
        const auto shared = m_programs.path() / "shared";
        fs::create_directories(shared);
        // Set explicitly because the umask would take write bits away from a newly created folder.
        fs::permissions(shared, mode);
        auto paths = shortcut::ShortcutPaths::Of(*m_services);
        // The program itself gets mode 0755, so the shared folder is the reason for the refusal.
        paths.executable = Program("shared/korvalin");
        EXPECT_EQ(shortcut::InstallDesktopShortcut(paths, *m_services), "korvalin");
        EXPECT_TRUE(Files(m_home.Desktop()).empty());
        // Lets the next round start with a new folder and its own mode.
        fs::remove_all(shared);
    }
}

} // namespace
