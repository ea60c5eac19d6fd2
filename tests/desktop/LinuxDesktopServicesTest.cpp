/*
 * Runs the Linux desktop services against a private home folder and looks at what they leave on
 * disk. Most tests ask for a shortcut and read the .desktop file back, through the key file parser
 * or through real tools such as desktop-file-validate and gio. Others change the environment or
 * user-dirs.dirs and ask for the folders again. The rest cover what must not happen, such as
 * replacing a user's entry, following a link or tearing lines of debug output written by several
 * threads.
 */
#include "ExecLine.h"
#include "platform/codepage/Utf8.h"
#include "platform/desktop/DesktopEntry.h"
#include "platform/desktop/DesktopServices.h"
#include "platform/desktop/KeyFile.h"
#include "support/PrivateHome.h"
#include "support/Wait.h"

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::u16string U16(const fs::path& path)
{
    return codepage::FromUtf8(path.string());
}

// Runs a shell command and gives its exit code and what it printed.
std::pair<int, std::string> RunShell(const std::string& command)
{
    // The redirection is added at the end, so in a chain joined with && it covers only the last
    // command.
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return {-1, ""};
    char buffer[4096];
    while (auto n = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    // pclose gives a wait status: 0 means that the command succeeded, while an exit code of 1
    // arrives as 256. Callers should compare it with 0 only.
    return {pclose(pipe), output};
}

// Single quotes protect everything in a shell except a single quote, so the path must not contain
// one.
std::string Quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

class LinuxDesktopServicesTest : public testing::Test
{
protected:
    // The shortcut's entry, group by group.
    std::vector<desktop::KeyFileGroup> Entry(const std::string& name) const
    {
        return desktop::ParseKeyFile(ReadFile(m_home.Desktop() / (name + ".desktop")));
    }

    PrivateHome m_home;
    // Members are built in the order they are declared and destroyed in reverse, so the services
    // start after the private home is set up and go before it does.
    std::unique_ptr<desktop::DesktopServices> m_services =
        desktop::CreateDesktopServices(u"/opt/korvalin/korvalin.png");
};

TEST_F(LinuxDesktopServicesTest, FoldersFollowTheXdgSettingsAndAreNotCreated)
{
    EXPECT_EQ(m_services->DesktopDirectory(), U16(m_home.Desktop()));
    EXPECT_EQ(m_services->ProgramsFolder(), U16(m_home.Home() / ".local/share/applications"));
    EXPECT_EQ(m_services->StartupFolder(), U16(m_home.Config() / "autostart"));
    EXPECT_FALSE(fs::exists(m_home.Home() / ".local/share/applications"));
    EXPECT_FALSE(fs::exists(m_home.Config() / "autostart"));
}

TEST_F(LinuxDesktopServicesTest, DesktopDirectoryHasNoTrailingSlash)
{
    m_home.Dir().Write("home/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau/\"\n");
    EXPECT_EQ(m_services->DesktopDirectory(), U16(m_home.Desktop()));
}

TEST_F(LinuxDesktopServicesTest, DesktopDirectoryIsHomeDesktopWithoutSettings)
{
    fs::remove(m_home.Config() / "user-dirs.dirs");
    EXPECT_EQ(m_services->DesktopDirectory(), U16(m_home.Home() / "Desktop"));
}

struct DesktopSettingCase
{
    const char* name;
    const char* setting; // the line in user-dirs.dirs
    const char* folder;  // the desktop folder, under the home
};

TEST_F(LinuxDesktopServicesTest, DesktopDirectoryIsAnAbsolutePath)
{
    const DesktopSettingCase cases[] = {
        {"Relative", "XDG_DESKTOP_DIR=\"Bureau\"\n", "Desktop"},
        {"RelativeWithDots", "XDG_DESKTOP_DIR=\"./Bureau\"\n", "Desktop"},
        {"Absolute", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", "Bureau"},
    };
    for (const DesktopSettingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The same services object is asked after each change, so an answer kept from an earlier
        // call would fail here.
        m_home.Dir().Write("home/.config/user-dirs.dirs", c.setting);
        EXPECT_EQ(m_services->DesktopDirectory(), U16(m_home.Home() / c.folder));
    }
}

// A home reached through a symbolic link: the desktop folder is given resolved, as the
// executable's path is.
TEST_F(LinuxDesktopServicesTest, DesktopDirectoryIsResolved)
{
    const fs::path link = m_home.Root() / "linked-home";
    fs::create_directory_symlink(m_home.Home(), link);
    // Both variables lead through the link, so the path read from the settings contains it too;
    // the expected path does not.
    m_home.Environment().Set("HOME", link.string());
    m_home.Environment().Set("XDG_CONFIG_HOME", (link / ".config").string());
    EXPECT_EQ(m_services->DesktopDirectory(), U16(m_home.Desktop()));
}

TEST_F(LinuxDesktopServicesTest, ExecutablePathIsTheRunningProgram)
{
    EXPECT_EQ(m_services->ExecutablePath(), U16(fs::canonical("/proc/self/exe")));
}

TEST_F(LinuxDesktopServicesTest, NamingKeepsTheWholeFileName)
{
    auto naming = m_services->Naming();
    EXPECT_EQ(naming.separator, '/');
    EXPECT_EQ(naming.suffixUnits, 0u);
    EXPECT_EQ(naming.desktopFolderSuffix, "");
}

TEST_F(LinuxDesktopServicesTest, ShortcutIsAValidExecutableApplicationEntry)
{
    m_services->CreateShortcutFile(u"/opt/my game/korvalin", U16(m_home.Desktop()),
                                   u"Korvalin 游戏");
    auto file = m_home.Desktop() / "Korvalin 游戏.desktop";
    auto groups = Entry("Korvalin 游戏");
    ASSERT_EQ(groups.size(), 1u) << ReadFile(file);
    const auto& g = groups.front();
    EXPECT_EQ(g.name, "Desktop Entry");
    EXPECT_EQ(*g.Find("Type"), "Application");
    EXPECT_EQ(*g.Find("Name"), "Korvalin 游戏");
    EXPECT_EQ(*g.Find("Comment"), m_home.Desktop().string());
    // The value is split by the Exec rules before it is compared, so a path with a space has to
    // come back as one argument, not two.
    EXPECT_EQ(ExecArguments(*g.Find("Exec")), std::vector<std::string>{"/opt/my game/korvalin"});
    EXPECT_EQ(*g.Find("Icon"), "/opt/korvalin/korvalin.png");

    EXPECT_NE(fs::status(file).permissions() & fs::perms::owner_exec, fs::perms::none);
    // The tool has to be installed: if the shell cannot find it, the status is not 0 and the test
    // fails.
    auto [status, output] = RunShell("desktop-file-validate " + Quoted(file));
    EXPECT_EQ(status, 0) << output;
}

// Where GIO keeps metadata for the desktop's files (a session bus with its metadata service, as
// scripts/xsession.sh gives), the new shortcut is marked trusted, without a helper program.
TEST(LinuxDesktopServicesTrust, ShortcutIsMarkedTrustedWhereGioKeepsMetadata)
{
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus == nullptr)
        GTEST_SKIP() << "no session bus";
    // Copied before the private home is made, because the pointer from getenv may not outlive a
    // change to the environment. The address is then set again for this test.
    const std::string sessionBus = bus;
    PrivateHome home;
    home.Environment().Set("DBUS_SESSION_BUS_ADDRESS", sessionBus);
    auto probe = home.Dir().Write("home/Bureau/probe.txt", "probe");
    // A trial write in the same folder tells whether metadata can be kept there. Without it, a
    // system that keeps none would look like a failure to mark the shortcut.
    auto [probeStatus, probeOutput] =
        RunShell("gio set " + Quoted(probe) + " metadata::korvalin-probe yes");
    if (probeStatus != 0)
        GTEST_SKIP() << "GIO keeps no metadata here: " << probeOutput;

    auto services = desktop::CreateDesktopServices(u"");
    services->CreateShortcutFile(u"/opt/korvalin/korvalin", u"comment", u"Korvalin");
    const auto file = home.Desktop() / "Korvalin.desktop";
    ASSERT_TRUE(fs::exists(file));
    // The mark is set beside the caller, and at the latest when the services go.
    services.reset();
    auto [status, output] = RunShell("gio info -a metadata::trusted " + Quoted(file));
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("metadata::trusted: true"), std::string::npos) << output;
}

// GLib's own reading of the entry starts the program, in a folder whose name is full of
// characters that mean something to the Exec rules or to a shell.
class ShortcutLaunchTest : public LinuxDesktopServicesTest,
                           public testing::WithParamInterface<const char*>
{
};

TEST_P(ShortcutLaunchTest, StartsTheProgramAndNothingElse)
{
    auto program = m_home.Root() / GetParam() / "game";
    auto record = m_home.Root() / "record";
    auto partial = m_home.Root() / "record.partial";
    // The script records its argument count, its own path and its arguments. It writes to a second
    // name and renames it when finished, so once "record" exists it is complete and the wait below
    // cannot catch half of it.
    m_home.Dir().Write(fs::relative(program, m_home.Root()),
                       "#!/bin/sh\n{ echo \"$#\"; printf '%s\\n' \"$0\" \"$@\"; } > " +
                           Quoted(partial) + " && mv " + Quoted(partial) + " " + Quoted(record) +
                           "\n");
    fs::permissions(program, fs::perms::owner_all);

    m_services->CreateShortcutFile(U16(program), u"comment", u"game");
    // The working folder is set to the root of the private home because "touch pwned" in the
    // folder names uses a relative path. If a shell ever ran it, the file would appear where the
    // last check looks.
    auto [status, output] = RunShell("cd " + Quoted(m_home.Root()) + " && gio launch " +
                                     Quoted(m_home.Desktop() / "game.desktop"));
    ASSERT_EQ(status, 0) << output << ReadFile(m_home.Desktop() / "game.desktop");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(record); }));
    EXPECT_EQ(ReadFile(record), "0\n" + program.string() + "\n");
    EXPECT_FALSE(fs::exists(m_home.Root() / "pwned"));
}

INSTANTIATE_TEST_SUITE_P(Folders, ShortcutLaunchTest,
                         testing::Values("we ird \"q\" 'a' `touch pwned` $HOME \\ x;y|z&(w)*?#~",
                                         "we ird \"q\" `touch pwned` $HOME 100% %f \\ x"),
                         [](const auto& row) {
                             // The names depend on the index, so a third folder would also be
                             // called WithPercent, and GoogleTest does not accept two tests with
                             // one name.
                             return std::string(row.index == 0 ? "WithoutPercent" : "WithPercent");
                         });

TEST_F(LinuxDesktopServicesTest, ShortcutNameAndCommentMayHoldAnyText)
{
    m_services->CreateShortcutFile(u"/k", u" lead\ttab\\back\nslash", u" Korvalin\\");
    // The file name holds the leading space and the backslash as they are, while the values in the
    // file are escaped. ParseKeyFile drops blanks after the equals sign and leaves escapes alone,
    // so the leading space survives only as \s and has to be unescaped here.
    auto groups = Entry(" Korvalin\\");
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(desktop::UnescapeString(*groups.front().Find("Name")), " Korvalin\\");
    EXPECT_EQ(desktop::UnescapeString(*groups.front().Find("Comment")), " lead\ttab\\back\nslash");
}

TEST_F(LinuxDesktopServicesTest, ExistingShortcutIsNeverReplaced)
{
    const std::string entry =
        "[Desktop Entry]\nType=Application\nName=Mine\nExec=/home/u/elsewhere\n# keep me\n";
    for (const auto& kept : {entry, std::string("[Desktop Entry]\nType=Link\nName=M\nURL=x\n")}) {
        auto file = m_home.Dir().Write("home/Bureau/Korvalin.desktop", kept);
        // Without the execute bit at the start, a call that only made an existing entry executable
        // would be noticed too.
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        m_services->CreateShortcutFile(u"/opt/korvalin/korvalin", u"comment", u"Korvalin");
        EXPECT_EQ(ReadFile(file), kept);
        EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    }
}

// What a write cut short by a crash or a power loss leaves, or any other file that cannot be a
// shortcut, counts as none: it is replaced by a whole one.
TEST_F(LinuxDesktopServicesTest, DamagedShortcutIsReplaced)
{
    const std::string whole =
        desktop::DesktopEntryText({"Korvalin", "/opt/korvalin/korvalin", "comment", "k.png"});
    // CutShort ends just before "Exec=", so it still has its group line and looks like an entry at
    // first sight. Garbage contains null bytes and therefore needs its length of 19; its literal
    // is split because \x7f would otherwise take the E and F after it as hex digits.
    const std::pair<const char*, std::string> damaged[] = {
        {"Empty", ""},
        {"Garbage", std::string("\x7f"
                                "ELF\x02\x01\x01\0\0\0garbage\xff\xfe",
                                19)},
        {"CutShort", whole.substr(0, whole.find("Exec="))},
        {"TextNote", "keep me"},
    };
    for (const auto& [name, text] : damaged) {
        SCOPED_TRACE(name);
        auto file = m_home.Dir().Write("home/Bureau/Korvalin.desktop", text);
        m_services->CreateShortcutFile(u"/opt/korvalin/korvalin", u"comment", u"Korvalin");
        auto groups = Entry("Korvalin");
        ASSERT_EQ(groups.size(), 1u) << ReadFile(file);
        EXPECT_EQ(ExecArguments(*groups.front().Find("Exec")),
                  std::vector<std::string>{"/opt/korvalin/korvalin"});
        EXPECT_TRUE(desktop::IsUsableDesktopEntry(ReadFile(file)));
        EXPECT_NE(fs::status(file).permissions() & fs::perms::owner_exec, fs::perms::none);
    }
}

// The shortcut appears whole under its name: nothing else is left in the desktop folder, and
// what is there at any moment is either nothing or the whole file.
TEST_F(LinuxDesktopServicesTest, ShortcutAppearsWholeAndLeavesNothingElse)
{
    const auto file = m_home.Desktop() / "Korvalin.desktop";
    std::atomic<bool> done = false;
    std::atomic<int> partial = 0;
    // The watcher opens the file again and again while the main thread makes it. A missing file is
    // fine, as the stream then fails to open, but one that opens and does not read as a usable
    // entry is counted as partial.
    std::jthread watcher([&] {
        while (!done) {
            // Whatever the name stands for when it is opened, read whole.
            std::ifstream in(file, std::ios::binary);
            if (in &&
                !desktop::IsUsableDesktopEntry(std::string(std::istreambuf_iterator<char>(in), {})))
                ++partial;
        }
    });
    for (int i = 0; i < 50; ++i) {
        // An existing shortcut is left alone, so without this only the first round would write
        // anything.
        fs::remove(file);
        m_services->CreateShortcutFile(u"/opt/korvalin/korvalin", u"comment", u"Korvalin");
    }
    // This has to come before the join, since the watcher stops only when it sees the flag.
    done = true;
    watcher.join();
    EXPECT_EQ(partial, 0);
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(m_home.Desktop()))
        names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<fs::path>{"Korvalin.desktop"});
}

TEST_F(LinuxDesktopServicesTest, LinkInTheWayIsNotFollowed)
{
    // The target is never created, so the link dangles. A write that followed it would bring the
    // target into being, and one that replaced the link would fail the second check.
    auto target = m_home.Root() / "elsewhere.desktop";
    fs::create_symlink(target, m_home.Desktop() / "Korvalin.desktop");
    m_services->CreateShortcutFile(u"/opt/korvalin/korvalin", u"comment", u"Korvalin");
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::is_symlink(m_home.Desktop() / "Korvalin.desktop"));
}

TEST_F(LinuxDesktopServicesTest, NoDesktopFolderMeansNoShortcut)
{
    fs::remove_all(m_home.Desktop());
    m_services->CreateShortcutFile(u"/opt/korvalin/korvalin", u"comment", u"Korvalin");
    EXPECT_FALSE(fs::exists(m_home.Desktop()));
}

TEST_F(LinuxDesktopServicesTest, NoApplicationIconMeansNoIconKey)
{
    auto services = desktop::CreateDesktopServices(u"");
    services->CreateShortcutFile(u"/opt/korvalin/korvalin", u"comment", u"Korvalin");
    auto groups = Entry("Korvalin");
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups.front().Find("Icon"), nullptr);
    EXPECT_NE(groups.front().Find("Exec"), nullptr);
}

// The icon is asked for as the first shortcut is made, not before, and once: the theme look-up
// behind it then runs after the launcher has sent its first page.
TEST_F(LinuxDesktopServicesTest, TheIconIsAskedOnceAsTheFirstShortcutIsMade)
{
    // The callback holds a reference to this counter, so the counter is declared before the
    // services that keep the callback.
    int asked = 0;
    auto services = desktop::CreateDesktopServices(std::function<std::u16string()>([&asked] {
        ++asked;
        return std::u16string(u"korvalin-theme-icon");
    }));
    EXPECT_EQ(asked, 0) << "asked before any shortcut";
    services->CreateShortcutFile(u"/opt/korvalin/korvalin", u"comment", u"Korvalin");
    services->CreateShortcutFile(u"/opt/korvalin/korvalin", u"comment", u"Other");
    EXPECT_EQ(asked, 1);
    // Both entries must carry the icon although it was asked for once, so the first answer has to
    // be kept for later shortcuts.
    for (const char* name : {"Korvalin", "Other"}) {
        SCOPED_TRACE(name);
        auto groups = Entry(name);
        ASSERT_EQ(groups.size(), 1u);
        ASSERT_NE(groups.front().Find("Icon"), nullptr);
        EXPECT_EQ(*groups.front().Find("Icon"), "korvalin-theme-icon");
    }
    // A later start finds its shortcut in place and asks for no icon.
    auto later = desktop::CreateDesktopServices(std::function<std::u16string()>([&asked] {
        ++asked;
        return std::u16string(u"korvalin-theme-icon");
    }));
    later->CreateShortcutFile(u"/opt/korvalin/korvalin", u"comment", u"Korvalin");
    EXPECT_EQ(asked, 1) << "asked for a shortcut already in place";
}

TEST_F(LinuxDesktopServicesTest, ToggleDesktopFailsWithoutADisplay)
{
    m_home.Environment().Unset("DISPLAY");
    EXPECT_EQ(m_services->ToggleDesktop(), desktop::DesktopToggle::Failed);
}

TEST_F(LinuxDesktopServicesTest, NoScreensMeansNoIcons)
{
    // Without a GUI application there are no screens for a position to lie on.
    m_home.Dir().Write("home/Bureau/k", "");
    m_home.Dir().Write("home/.config/pcmanfm/default/desktop-items-0.conf", "[k]\nx=1\ny=1\n");
    EXPECT_TRUE(m_services->DesktopIcons().empty());
}

// Standard error goes to a file for the life of the object.
class CapturedStandardError
{
public:
    explicit CapturedStandardError(const fs::path& file)
    {
        // Text still in the buffer belongs to the old destination and has to leave before the
        // descriptor changes.
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // Descriptor 2 itself is replaced, so direct writes are caught as well as those through
        // stderr. The first descriptor is then no longer needed, as the copy keeps the file open.
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    ~CapturedStandardError()
    {
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
    }

private:
    int m_saved = -1;
};

TEST_F(LinuxDesktopServicesTest, DebugOutputWritesWholeLinesFromAnyThread)
{
    constexpr int kThreads = 8, kLines = 300;
    auto lineText = [](int t, int i) {
        return u"TCP连接成功：" + codepage::FromUtf8(std::to_string(t) + "/" + std::to_string(i)) +
               std::u16string(200, u'x');
    };
    auto file = m_home.Root() / "stderr";
    {
        // Declared before the threads, so it is destroyed after them: each jthread joins at the
        // end of the block while standard error still goes to the file. The other way round, late
        // lines would miss it.
        CapturedStandardError capture(file);
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < kLines; ++i)
                    m_services->DebugOutput(lineText(t, i));
            });
    }
    // Lines from different threads may come in any order, so they are compared as multisets. Each
    // text carries its thread and line number, so a lost, doubled or mixed line shows up among the
    // 8 x 300 = 2400.
    std::multiset<std::string> expected, seen;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kLines; ++i)
            expected.insert(codepage::ToUtf8(lineText(t, i)));
    auto text = ReadFile(file);
    // The loop below relies on this. Without a final line end, find would give npos, end + 1 would
    // wrap to 0 and the loop would start over without end.
    ASSERT_TRUE(text.ends_with('\n'));
    for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
        end = text.find('\n', start);
        seen.insert(text.substr(start, end - start));
    }
    EXPECT_EQ(seen, expected);
}

} // namespace
