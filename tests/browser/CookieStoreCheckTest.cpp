/*
 * Tests how a browser's cookie store is judged before use, first from header bytes and a file size
 * alone, then on real files in a temporary folder. The folder tests make an SQLite store, damage,
 * replace or lock it, run the check, and then look at both the returned lines and what is left on
 * disk. No lines means there was nothing to report; a store that cannot be used is renamed with
 * ".damaged-" in its name, while a locked one stays in place. Locks are held by a forked process,
 * since the check has to meet a foreign holder.
 */
#include "platform/browser/CookieStoreCheck.h"

#include "platform/browser/StoreHeader.h"
#include "support/TempDir.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Kind = browser::StoreHeaderVerdict::Kind;

// A header as SQLite writes it: signature, page size, change counter, page count, and the
// version the count is valid for.
std::string Header(std::uint32_t pageSize, std::uint32_t pages, std::uint32_t validFor = 7)
{
    std::string header(browser::kStoreHeaderSize, '\0');
    // The explicit length keeps the terminating zero, which is the signature's sixteenth byte;
    // building the string from the literal alone would drop it.
    header.replace(0, 16, std::string("SQLite format 3\0", 16));
    auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
        // Fills from the last byte backwards, giving the big-endian order SQLite uses: 4096 in two
        // bytes becomes 0x10 0x00.
        for (int i = bytes - 1; i >= 0; --i, value >>= 8)
            header[at + i] = static_cast<char>(value & 0xff);
    };
    // 65536 does not fit into two bytes, so the file format stores it as 1.
    put(16, pageSize == 65536 ? 1 : pageSize, 2);
    put(24, 7, 4);
    put(28, pages, 4);
    // The page count is valid only if this equals the change counter, written above as 7. The
    // default matches; a case passing 6 makes the count stale.
    put(92, validFor, 4);
    return header;
}

struct HeaderCase
{
    const char* name;
    std::string header;
    // Given apart from the header, so a case can claim any file size without writing a file.
    std::uint64_t size;
    Kind kind;
};

TEST(StoreHeader, JudgesTheFileByItsHeaderAndSize)
{
    // The sizes decide most cases: 5 * 4096 - 100 = 20380 is no multiple of the page size, and
    // three pages are fewer than the five counted. Extra pages are accepted, and so is a stale
    // count of nine over five pages.
    const HeaderCase cases[] = {
        {"Empty", "", 0, Kind::Empty},
        {"Sound", Header(4096, 5), 5 * 4096, Kind::Sound},
        {"MorePagesThanCounted", Header(4096, 5), 6 * 4096, Kind::Sound},
        {"LargestPages", Header(65536, 2), 2 * 65536, Kind::Sound},
        {"StaleCountNotTrusted", Header(4096, 9, 6), 5 * 4096, Kind::Sound},
        {"ShorterThanAHeader", Header(4096, 1).substr(0, 60), 60, Kind::Damaged},
        {"NoSignature", std::string(100, 'x'), 4096, Kind::Damaged},
        {"PageSizeNotAPowerOfTwo", Header(3000, 1), 3000, Kind::Damaged},
        {"PageSizeTooSmall", Header(256, 1), 256, Kind::Damaged},
        {"CutInsideAPage", Header(4096, 5), 5 * 4096 - 100, Kind::Damaged},
        {"FewerPagesThanCounted", Header(4096, 5), 3 * 4096, Kind::Damaged},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto verdict = browser::JudgeStoreHeader(c.header, c.size);
        EXPECT_EQ(verdict.kind, c.kind) << verdict.reason;
        // A reason is given exactly when the verdict is Damaged; Empty and Sound carry none.
        EXPECT_EQ(verdict.reason.empty(), c.kind != Kind::Damaged);
    }
}

// A cookie store of many pages, made by SQLite.
void MakeStore(const fs::path& file)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // The page size must be set before the first table is created. 400 values of 128 hex digits
    // take 51200 bytes, more than 12 pages, so cutting to three pages or overwriting the fifth
    // hits real content.
    const char* script = "PRAGMA page_size=4096; CREATE TABLE cookies(name TEXT, value TEXT);"
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                         "WHERE i < 400) INSERT INTO cookies SELECT 'c' || i, hex(randomblob(64)) "
                         "FROM n;";
    EXPECT_EQ(sqlite3_exec(db, script, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

class CookieStoreCheck : public ::testing::Test
{
protected:
    fs::path Folder() const { return m_dir.path() / "browser"; }
    fs::path Store() const { return Folder() / "Cookies"; }
    // The files of the folder that were set aside.
    std::vector<fs::path> SetAside() const
    {
        std::vector<fs::path> found;
        // The iterator throws if the folder does not exist, and its order is unspecified, so
        // callers must not rely on positions.
        for (const auto& entry : fs::directory_iterator(Folder()))
            if (entry.path().filename().string().find(".damaged-") != std::string::npos)
                found.push_back(entry.path());
        return found;
    }
    std::vector<std::string> Check(std::chrono::milliseconds lockWait = 3s)
    {
        browser::CookieStoreCheckLimits limits;
        limits.lockWait = lockWait;
        return browser::CheckCookieStore(Folder().string(), limits);
    }

    TempDir m_dir;
};

TEST_F(CookieStoreCheck, ASoundStoreAndAMissingOneAreLeftAsTheyAre)
{
    // Has to come before MakeStore: the check creates the folder, and SQLite would not create a
    // missing one.
    EXPECT_TRUE(Check().empty());
    EXPECT_TRUE(fs::is_directory(Folder())) << "the folder is made";
    MakeStore(Store());
    const std::string before = ReadFile(Store());
    EXPECT_TRUE(Check().empty());
    EXPECT_EQ(ReadFile(Store()), before);
    EXPECT_TRUE(SetAside().empty());
}

struct DamageCase
{
    const char* name;
    void (*damage)(const fs::path& store);
    const char* reason;
};

void Garble(const fs::path& store)
{
    std::string bytes = ReadFile(store);
    // A fixed pattern, so each run sees the same damage. The first byte becomes 7, which already
    // breaks the signature, while the file size stays the same.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 131 + 7);
    std::ofstream(store, std::ios::binary) << bytes;
}

void CutInsideAPage(const fs::path& store)
{
    // Less than one page is removed, so the size stops being a multiple of 4096.
    fs::resize_file(store, fs::file_size(store) - 1000);
}

void CutToFewerPages(const fs::path& store)
{
    // Cuts on a page boundary, so the size looks regular and only the header's page count gives
    // the cut away.
    fs::resize_file(store, 3 * 4096);
}

// The header stays whole; a page of the table is overwritten.
void GarbleAPage(const fs::path& store)
{
    // Opening for both reading and writing keeps the existing content; output mode alone would
    // empty the file.
    std::fstream file(store, std::ios::in | std::ios::out | std::ios::binary);
    // The start of the fifth page. Header and file size stay right, so this damage shows only when
    // SQLite reads the database itself.
    file.seekp(4 * 4096);
    file << std::string(4096, '\x5a');
}

const DamageCase kDamages[] = {
    {"Garbled", Garble, "not an SQLite database"},
    {"CutInsideAPage", CutInsideAPage, "cut off inside a page"},
    {"CutToFewerPages", CutToFewerPages, "cut off: 3 of"},
    {"APageGarbled", GarbleAPage, "SQLite finds it damaged"},
};

TEST_F(CookieStoreCheck, ADamagedStoreIsSetAsideWithItsJournalAndNamed)
{
    for (const DamageCase& c : kDamages) {
        SCOPED_TRACE(c.name);
        // Files set aside by the previous case would otherwise be counted among this one's two.
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        MakeStore(Store());
        c.damage(Store());
        // Creates an empty journal: nothing for SQLite to roll back, yet it must move away
        // together with its store.
        std::ofstream(Store().string() + "-journal") << "";
        const std::string damaged = ReadFile(Store());

        const auto lines = Check();
        // Fatal, because the lines below index the first entry.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(Store().string() + " is damaged"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
        EXPECT_EQ(lines[0].find('\n'), std::string::npos) << lines[0];
        EXPECT_FALSE(fs::exists(Store()));
        EXPECT_FALSE(fs::exists(Store().string() + "-journal"));
        const auto aside = SetAside();
        ASSERT_EQ(aside.size(), 2u);
        for (const auto& file : aside) {
            EXPECT_NE(lines[0].find(file.string()), std::string::npos)
                << lines[0] << " does not name " << file;
            // Searching backwards from position 0 matches only at the start of the name, which
            // picks out the store; the empty journal would not equal the damaged bytes.
            if (file.filename().string().rfind("Cookies.damaged-", 0) == 0) {
                EXPECT_EQ(ReadFile(file), damaged) << "kept as it was";
            }
        }
    }
}

// Files the engine would block on, or could not open as a database: set aside at once.
TEST_F(CookieStoreCheck, AStoreThatIsNotARegularFileIsSetAsideWithoutBlocking)
{
    struct KindCase
    {
        const char* name;
        void (*make)(const fs::path& store);
        const char* says;
    };
    // Opening a fifo to read waits for a writer, and /dev/zero never ends. In the journal case the
    // store itself is sound but has to be moved as well.
    const KindCase kinds[] = {
        {"Fifo", [](const fs::path& store) { ASSERT_EQ(::mkfifo(store.c_str(), 0600), 0); },
         " is not a regular file"},
        {"LinkToADevice", [](const fs::path& store) { fs::create_symlink("/dev/zero", store); },
         " is not a regular file"},
        {"Folder", [](const fs::path& store) { fs::create_directory(store); },
         " is not a regular file"},
        {"DanglingLink", [](const fs::path& store) { fs::create_symlink("gone", store); },
         " is not a regular file"},
        {"JournalFifo",
         [](const fs::path& store) {
             MakeStore(store);
             ASSERT_EQ(::mkfifo((store.string() + "-journal").c_str(), 0600), 0);
         },
         " has a journal that is not a regular file"},
    };
    for (const KindCase& c : kinds) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        c.make(Store());
        const auto start = std::chrono::steady_clock::now();
        const auto lines = Check();
        // Shorter than the default lock wait of 3 seconds, so going through that wait would fail
        // too. A check that blocked for good would hang the test here.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(Store().string() + c.says + ": set aside as"), std::string::npos)
            << lines[0];
        // symlink_status looks at the link itself. Following it would report the dangling link as
        // absent even if it were still there.
        EXPECT_FALSE(fs::exists(fs::symlink_status(Store())));
        EXPECT_FALSE(SetAside().empty());
    }
}

// Another process holds an SQLite lock on the store until it is told to let go, or for good.
class LockHolder
{
public:
    explicit LockHolder(const fs::path& store)
    {
        // Two pipes: the child reports over the first whether it got the lock, and waits on the
        // second until the parent closes its end.
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            throw std::runtime_error("no pipe");
        // A process of its own is needed because SQLite's file locks belong to processes, and the
        // check must be able to name a holder other than itself.
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            sqlite3* db = nullptr;
            // Opened after the fork, since an SQLite connection must not be carried across one.
            sqlite3_open(store.c_str(), &db);
            // EXCLUSIVE takes the lock at once; a plain BEGIN would take none until the first read
            // or write.
            const bool locked =
                sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
            char byte = locked ? 'y' : 'n';
            (void)!::write(ready[1], &byte, 1);
            (void)!::read(release[0], &byte, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char byte = 'n';
        // If the child dies before writing, the read returns 0 and the holder counts as not
        // locked.
        m_locked = ::read(ready[0], &byte, 1) == 1 && byte == 'y';
        ::close(ready[0]);
    }
    ~LockHolder()
    {
        // Must precede waitpid: the child sits in its read until this end closes, so waiting first
        // would never return. Its exit then drops the lock.
        Release();
        ::waitpid(m_pid, nullptr, 0);
    }
    bool Locked() const { return m_locked; }
    pid_t Pid() const { return m_pid; }
    void Release()
    {
        if (m_release >= 0)
            ::close(m_release);
        // Makes a second call harmless, as when the destructor follows a test that has already
        // released the lock.
        m_release = -1;
    }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_locked = false;
};

TEST_F(CookieStoreCheck, AStoreLockedByAnotherProcessIsWaitedForWithinTheBound)
{
    fs::create_directories(Folder());
    MakeStore(Store());
    LockHolder holder(Store());
    ASSERT_TRUE(holder.Locked());
    // Noted just before the lock goes: a check that went on while it was held finds it unset.
    std::atomic<bool> released = false;
    // The check blocks this thread, so another one has to let the lock go.
    std::thread release([&] {
        std::this_thread::sleep_for(300ms);
        released = true;
        holder.Release();
    });
    const auto start = std::chrono::steady_clock::now();
    const auto lines = Check(10s);
    // Read before the join, after which the flag would be true in any case.
    const bool waited = released;
    const auto took = std::chrono::steady_clock::now() - start;
    // Also ends the other thread's use of the holder before its destructor runs; Release has no
    // locking of its own.
    release.join();
    // The message is built only on failure, when there is a first line to show.
    EXPECT_TRUE(lines.empty()) << lines.front();
    EXPECT_TRUE(waited) << "went on while the store was locked";
    EXPECT_LT(took, 10s);
    EXPECT_TRUE(SetAside().empty());
}

TEST_F(CookieStoreCheck, AStoreLockedForGoodIsNamedWithItsHolderAfterTheBound)
{
    fs::create_directories(Folder());
    MakeStore(Store());
    const std::string before = ReadFile(Store());
    LockHolder holder(Store());
    ASSERT_TRUE(holder.Locked());
    const auto start = std::chrono::steady_clock::now();
    const auto lines = Check(500ms);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound proves that the whole wait was used up, the upper one that the check then
    // gave up, with room for a slow machine.
    EXPECT_GE(waited, 500ms);
    EXPECT_LT(waited, 5s);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(
        lines[0].find(Store().string() + " is locked by process " + std::to_string(holder.Pid())),
        std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find("logins of this run will not be kept"), std::string::npos);
    EXPECT_EQ(ReadFile(Store()), before) << "a locked store is left alone";
}

TEST_F(CookieStoreCheck, AFolderThatCannotBeMadeOrTakesNoFileIsNamed)
{
    struct FolderCase
    {
        const char* name;
        std::string folder;
        const char* says;
    };
    // /proc takes no file of ours, whoever we are.
    const FolderCase cases[] = {
        {"CannotBeMade", "/proc/korvalin/browser", " cannot be made ("},
        {"TakesNoFile", "/proc", " takes no file ("},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Called directly, with the default limits, because the fixture's Check is tied to the
        // temporary folder.
        const auto lines = browser::CheckCookieStore(c.folder);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("the browser profile folder " + c.folder + c.says),
                  std::string::npos)
            << lines[0];
        EXPECT_NE(lines[0].find("logins of this run will not be kept"), std::string::npos);
    }
}

} // namespace
