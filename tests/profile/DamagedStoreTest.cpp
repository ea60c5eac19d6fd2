// A damaged, locked or unwritable cookie store, met by the real program at its start: one line
// names the problem and the file, a damaged store is set aside so that the run's login lasts,
// and a locked one is waited for.
#include "profile/ProfileSession.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class CookieStoreAtStart : public ProfileSession
{
protected:
    // A store as the engine writes it, holding the login "first".
    void MakeStoreByARun()
    {
        ServeLogin("first", true);
        StartProgram();
        WaitUntilLoggedIn();
        CloseTheLauncher();
        ExpectEndWithZero(10s);
        ASSERT_TRUE(fs::is_regular_file(CookieStore()));
    }

    ::testing::AssertionResult ProgramSays(const std::string& text)
    {
        if (WaitFor([&] { return ProgramOutput().find(text) != std::string::npos; }, 20s))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the program never said \"" << text << "\"";
    }

    std::vector<fs::path> SetAside() const
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(ProfileFolder()))
            if (entry.path().filename().string().rfind("Cookies.damaged-", 0) == 0)
                found.push_back(entry.path());
        return found;
    }
};

struct DamageCase
{
    const char* name;
    bool garble; // else cut off inside a page
};

void PrintTo(const DamageCase& damage, std::ostream* out)
{
    *out << damage.name;
}

class DamagedStore : public CookieStoreAtStart, public ::testing::WithParamInterface<DamageCase>
{
};

TEST_P(DamagedStore, IsSetAsideAndTheRunsLoginIsKept)
{
    MakeStoreByARun();
    if (HasFatalFailure())
        return;
    if (GetParam().garble) {
        std::ofstream(CookieStore(), std::ios::binary | std::ios::trunc)
            << std::string(20480, '\x5a');
    } else {
        fs::resize_file(CookieStore(), fs::file_size(CookieStore()) - 1000);
    }
    const std::string damaged = ReadFile(CookieStore());

    ServeLogin("after-damage");
    StartProgram();
    EXPECT_TRUE(ProgramSays("the cookie store " + CookieStore().string() + " is damaged ("));
    WaitUntilLoggedIn();
    const auto aside = SetAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFile(aside.front()), damaged) << "the damaged store is kept as it was";
    QuitWithTheCross();
    ClickTheTipsCloseButton();
    ExpectEndWithZero(10s);
    if (HasFatalFailure())
        return;
    StartProgram();
    EXPECT_TRUE(StartedLoggedIn("after-damage"));
    EXPECT_EQ(SetAside().size(), 1u) << "the new store was set aside again";
}

const DamageCase kDamages[] = {{"Garbled", true}, {"CutOff", false}};

INSTANTIATE_TEST_SUITE_P(Damages, DamagedStore, ::testing::ValuesIn(kDamages),
                         [](const auto& row) { return std::string(row.param.name); });

// The test holds an SQLite lock on the store, as another program reading it would.
class StoreLock
{
public:
    explicit StoreLock(const fs::path& store)
    {
        sqlite3_open(store.c_str(), &m_db);
        m_locked = sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~StoreLock() { Release(); }
    bool Locked() const { return m_locked; }
    void Release()
    {
        if (m_db)
            sqlite3_close(m_db); // ends the transaction and its lock
        m_db = nullptr;
    }

private:
    sqlite3* m_db = nullptr;
    bool m_locked = false;
};

// The lock goes two seconds after the start, or as soon as the engine, not waiting for it,
// has asked for the portal with whatever it could load.
TEST_F(CookieStoreAtStart, ALockReleasedSoonIsWaitedForAndTheRunsLoginIsKept)
{
    MakeStoreByARun();
    if (HasFatalFailure())
        return;
    ServeLogin("after-lock");
    StoreLock lock(CookieStore());
    ASSERT_TRUE(lock.Locked());
    StartProgram();
    const auto started = std::chrono::steady_clock::now();
    WaitFor([&] { return PortalAskedFor() || std::chrono::steady_clock::now() - started > 2s; });
    lock.Release();
    WaitUntilLoggedIn();
    QuitWithTheCross();
    ClickTheTipsCloseButton();
    ExpectEndWithZero(10s);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(ProgramOutput().find("is locked"), std::string::npos) << ProgramOutput();
    StartProgram();
    EXPECT_TRUE(StartedLoggedIn("after-lock"));
}

TEST_F(CookieStoreAtStart, ALockHeldOnIsNamedWithItsHolder)
{
    MakeStoreByARun();
    if (HasFatalFailure())
        return;
    StoreLock lock(CookieStore());
    ASSERT_TRUE(lock.Locked());
    ServeLogin("while-locked");
    StartProgram();
    EXPECT_TRUE(ProgramSays("the cookie store " + CookieStore().string() +
                            " is locked by process " + std::to_string(::getpid()) +
                            " (waited 3000 ms): logins of this run will not be kept"));
    WaitUntilLoggedIn();
}

struct FolderCase
{
    const char* name;
    // Run as root, in a mount namespace of its own, with the profile folder as $0.
    const char* mount;
    const char* says;
};

void PrintTo(const FolderCase& folder, std::ostream* out)
{
    *out << folder.name;
}

class UnwritableFolder : public CookieStoreAtStart, public ::testing::WithParamInterface<FolderCase>
{
};

// The game plays, the line says that logins will not be kept, and the quit ends with 0.
TEST_P(UnwritableFolder, IsNamedAndTheGamePlays)
{
    fs::create_directories(ProfileFolder());
    std::vector<std::string> wrapper;
    if (::geteuid() == 0) {
        wrapper = {"unshare",
                   "--mount",
                   "--propagation",
                   "private",
                   "sh",
                   "-c",
                   std::string(GetParam().mount) + "; exec \"$@\"",
                   ProfileFolder().string()};
    } else if (std::string(GetParam().name) == "ReadOnly") {
        fs::permissions(ProfileFolder(), fs::perms::owner_read | fs::perms::owner_exec);
    } else {
        GTEST_SKIP() << "a full folder needs a file system of its own, which only root mounts";
    }
    ServeLogin("unkept");
    StartProgram({}, wrapper);
    EXPECT_TRUE(ProgramSays("the browser profile folder " + ProfileFolder().string() +
                            " takes no file (" + GetParam().says +
                            "): logins of this run will not be kept"));
    WaitUntilLoggedIn();
    QuitWithTheCross();
    ClickTheTipsCloseButton();
    ExpectEndWithZero(10s);
    fs::permissions(ProfileFolder(), fs::perms::owner_all);
}

const FolderCase kFolders[] = {
    {"ReadOnly", "mount --bind -o ro \"$0\" \"$0\"", "Read-only file system"},
    {"Full", "mount -t tmpfs -o size=256k tmpfs \"$0\" && head -c 1M /dev/zero >\"$0/fill\"",
     "No space left on device"},
};

INSTANTIATE_TEST_SUITE_P(Folders, UnwritableFolder, ::testing::ValuesIn(kFolders),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
