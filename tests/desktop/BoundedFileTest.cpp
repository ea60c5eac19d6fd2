/*
 * Checks how settings files are read from disk and how the desktop folder is taken from the text
 * of a user folder list. The file cases each build one kind of path in a fresh temporary folder
 * and compare what ReadRegularFile gives under a small cap. The folder cases need no files, as
 * UserDesktopDir takes the text and the home folder as arguments.
 */
#include "platform/desktop/BoundedFile.h"

#include "platform/desktop/UserDirs.h"
#include "support/CaseName.h"
#include "support/TempDir.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Small, so that the cases on either side of the limit stay short; the default cap has a test of
// its own.
constexpr std::size_t kCap = 16;

struct FileKindCase
{
    const char* name;
    // Makes the file in the folder and gives its path.
    std::function<fs::path(const TempDir&)> make;
    // Empty means refused, which is not the same as the empty string expected for an empty regular
    // file.
    std::optional<std::string> expected;
    bool needsPermissions = false; // root reads whatever the permissions say
};

void PrintTo(const FileKindCase& c, std::ostream* os)
{
    *os << c.name;
}

// Nobody opens the other end, so a plain blocking open for reading would hang here. If the pipe
// cannot be made, the empty path fails the test's assertion before any read.
fs::path Fifo(const TempDir& dir)
{
    const auto path = dir.path() / "kdeglobals";
    return ::mkfifo(path.c_str(), 0600) == 0 ? path : fs::path();
}

// The target need not exist, which the dangling link relies on.
fs::path LinkTo(const TempDir& dir, const fs::path& target)
{
    auto path = dir.path() / "link";
    fs::create_symlink(target, path);
    return path;
}

// The cap is inclusive: 16 bytes are read and 17 are refused outright, not cut short. Links are
// followed and judged by their target, so one to a regular file is read while one to /dev/zero,
// which never ends, is refused.
const FileKindCase kFileKinds[] = {
    {"Regular", [](const TempDir& d) { return d.Write("f", "[G]\nfont=x\n"); }, "[G]\nfont=x\n"},
    {"Empty", [](const TempDir& d) { return d.Write("f", ""); }, ""},
    {"ExactlyTheCap", [](const TempDir& d) { return d.Write("f", std::string(kCap, 'a')); },
     std::string(kCap, 'a')},
    {"OverTheCap", [](const TempDir& d) { return d.Write("f", std::string(kCap + 1, 'a')); },
     std::nullopt},
    {"LinkToARegularFile", [](const TempDir& d) { return LinkTo(d, d.Write("target", "linked")); },
     "linked"},
    {"FifoWithoutWriter", Fifo, std::nullopt},
    {"LinkToDevZero", [](const TempDir& d) { return LinkTo(d, "/dev/zero"); }, std::nullopt},
    {"DevNull", [](const TempDir&) { return fs::path("/dev/null"); }, std::nullopt},
    {"Directory",
     [](const TempDir& d) {
         fs::create_directories(d.path() / "folder");
         return d.path() / "folder";
     },
     std::nullopt},
    {"DanglingLink", [](const TempDir& d) { return LinkTo(d, d.path() / "gone"); }, std::nullopt},
    {"Missing", [](const TempDir& d) { return d.path() / "missing"; }, std::nullopt},
    {"Unreadable",
     [](const TempDir& d) {
         auto path = d.Write("f", "secret");
         fs::permissions(path, fs::perms::none);
         return path;
     },
     std::nullopt, true},
};

class ReadRegularFileTest : public testing::TestWithParam<FileKindCase>
{
};

TEST_P(ReadRegularFileTest, TakesOnlySmallRegularFiles)
{
    // Without this, the unreadable file would be read successfully by root and the case would
    // fail.
    if (GetParam().needsPermissions && ::geteuid() == 0)
        GTEST_SKIP() << "root reads files whatever their permissions";
    TempDir dir;
    const auto path = GetParam().make(dir);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(desktop::ReadRegularFile(path, kCap), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(FileKinds, ReadRegularFileTest, testing::ValuesIn(kFileKinds), CaseName());

TEST(ReadRegularFile, TheDefaultCapTakesASettingsFileAndRefusesAHugeOne)
{
    TempDir dir;
    // The same edge with the default cap: a file of exactly that size comes back whole, and one
    // byte more is refused.
    const std::string large(desktop::kLargestSettingsFile, 'x');
    EXPECT_EQ(desktop::ReadRegularFile(dir.Write("large", large)), large);
    EXPECT_EQ(desktop::ReadRegularFile(dir.Write("huge", large + "x")), std::nullopt);
}

struct UserDirsCase
{
    const char* name;
    std::string text;
    std::optional<std::string> expected;
};

void PrintTo(const UserDirsCase& c, std::ostream* os)
{
    *os << c.name;
}

class UserDesktopDirTest : public testing::TestWithParam<UserDirsCase>
{
};

TEST_P(UserDesktopDirTest, IsTheLastDesktopLine)
{
    EXPECT_EQ(desktop::UserDesktopDir(GetParam().text, "/home/p"), GetParam().expected);
}

const UserDirsCase kUserDirs[] = {
    {"HomeRelative", "XDG_DOWNLOAD_DIR=\"$HOME/dl\"\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n",
     "/home/p/Desktop"},
    {"Absolute", "XDG_DESKTOP_DIR=\"/srv/desk\"\n", "/srv/desk"},
    {"Chinese", "XDG_DESKTOP_DIR=\"$HOME/桌面\"", "/home/p/桌面"},
    {"Escapes", "XDG_DESKTOP_DIR=\"$HOME/a \\\"b\\\" \\\\c\"\n", "/home/p/a \"b\" \\c"},
    {"Unquoted", "XDG_DESKTOP_DIR=$HOME/Desk\n", "/home/p/Desk"},
    {"LastLineWins", "XDG_DESKTOP_DIR=\"/a\"\nXDG_DESKTOP_DIR=\"/b\"\n", "/b"},
    {"CommentedOut", "# XDG_DESKTOP_DIR=\"/a\"\n", std::nullopt},
    {"OnlyOtherFolders", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", std::nullopt},
    {"Empty", "", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Lines, UserDesktopDirTest, testing::ValuesIn(kUserDirs), CaseName());

} // namespace
