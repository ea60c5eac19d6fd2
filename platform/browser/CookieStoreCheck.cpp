#include "CookieStoreCheck.h"

#include "StoreHeader.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace browser {
namespace {

using namespace std::chrono_literals;

const std::string kKept = ": logins of this run will not be kept";

// SQLite's locks on a database file: the pending byte at 1 GiB, the reserved byte after it and
// the 510 shared bytes after that (its unix file system layer).
constexpr off_t kLockBytesStart = 0x40000000;
constexpr off_t kLockBytesLength = 512;

std::string ErrorText(int error)
{
    return std::strerror(error);
}

// Whether the folder takes a file of one page: a read-only or full file system does not.
std::optional<std::string> WriteProblem(const std::string& folder)
{
    std::string probe = folder + "/.write-check-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return ErrorText(errno);
    const std::string page(4096, '\0');
    const bool written = ::write(fd, page.data(), page.size()) == ssize_t(page.size());
    const int writeError = errno;
    ::close(fd);
    ::unlink(probe.c_str());
    if (!written)
        return ErrorText(writeError);
    return std::nullopt;
}

std::string LocalTimeStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

bool Exists(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

// Renames the store, and its journal with it, to "<name>.damaged-<time>"; the line says so.
std::string SetAside(const std::string& store, const std::string& why)
{
    std::string suffix = ".damaged-" + LocalTimeStamp();
    for (int n = 2; Exists(store + suffix) || Exists(store + "-journal" + suffix); ++n)
        suffix = ".damaged-" + LocalTimeStamp() + "-" + std::to_string(n);
    if (::rename(store.c_str(), (store + suffix).c_str()) != 0 && errno != ENOENT)
        return "the cookie store " + store + " " + why + " and cannot be set aside (" +
               ErrorText(errno) + ")" + kKept;
    const std::string journal = store + "-journal";
    std::string journalAside;
    if (Exists(journal) && ::rename(journal.c_str(), (journal + suffix).c_str()) == 0)
        journalAside = " (its journal as " + journal + suffix + ")";
    return "the cookie store " + store + " " + why + ": set aside as " + store + suffix +
           journalAside + ", a new one is made";
}

// A file the engine can open without blocking: absent, or a regular file (a link to one too).
bool RegularOrAbsent(const std::string& path)
{
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0)
        return errno == ENOENT;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The process that holds an SQLite lock on the open store, if any.
std::optional<pid_t> LockHolder(int fd)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kLockBytesStart;
    lock.l_len = kLockBytesLength;
    if (::fcntl(fd, F_GETLK, &lock) != 0 || lock.l_type == F_UNLCK)
        return std::nullopt;
    return lock.l_pid;
}

std::optional<pid_t> WaitForLock(int fd, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    auto holder = LockHolder(fd);
    while (holder && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
        holder = LockHolder(fd);
    }
    return holder;
}

// SQLite's report may run over several lines.
std::string OneLine(std::string text)
{
    for (char& c : text) {
        if (c == '\n')
            c = ' ';
    }
    return text;
}

// SQLite's check of every page; a reason when it finds the store damaged, nothing when it is
// sound or cannot tell (the store busy, unreadable).
std::optional<std::string> DeepDamage(const std::string& store)
{
    sqlite3* db = nullptr;
    std::optional<std::string> damage;
    int rc = sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* check = nullptr;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, 500);
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &check, nullptr);
    }
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(check);
        if (rc == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
            if (!text || std::strcmp(text, "ok") != 0)
                damage = OneLine(std::string("SQLite finds it damaged: ") + (text ? text : ""));
        }
    }
    if ((rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB)
        damage = std::string("SQLite finds it damaged: ") + sqlite3_errstr(rc);
    sqlite3_finalize(check);
    sqlite3_close(db);
    return damage;
}

// The journal of a commit cut short: the engine rolls the store back with it first, so the
// store alone may look cut off.
bool HotJournal(const std::string& store)
{
    struct stat status;
    return ::stat((store + "-journal").c_str(), &status) == 0 && status.st_size > 0;
}

} // namespace

std::vector<std::string> CheckCookieStore(const std::string& folder,
                                          const CookieStoreCheckLimits& limits)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return {"the browser profile folder " + folder + " cannot be made (" + error.message() +
                ")" + kKept};
    if (const auto problem = WriteProblem(folder))
        return {"the browser profile folder " + folder + " takes no file (" + *problem + ")" +
                kKept};

    const std::string store = CookieStoreIn(folder);
    if (!RegularOrAbsent(store))
        return {SetAside(store, "is not a regular file")};
    if (!RegularOrAbsent(store + "-journal"))
        return {SetAside(store, "has a journal that is not a regular file")};
    const int fd = ::open(store.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat status;
    std::string header(kStoreHeaderSize, '\0');
    ssize_t got = -1;
    std::optional<pid_t> holder;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        holder = WaitForLock(fd, limits.lockWait);
        got = ::pread(fd, header.data(), header.size(), 0);
    }
    // Closed before SQLite opens the store: closing any descriptor of a file drops every lock
    // the process holds on it.
    ::close(fd);
    if (holder)
        return {"the cookie store " + store + " is locked by process " + std::to_string(*holder) +
                " (waited " + std::to_string(limits.lockWait.count()) + " ms)" + kKept};
    if (got < 0 || HotJournal(store))
        return {};
    header.resize(static_cast<std::size_t>(got));
    const auto verdict = JudgeStoreHeader(header, static_cast<std::uint64_t>(status.st_size));
    if (verdict.kind == StoreHeaderVerdict::Kind::Damaged)
        return {SetAside(store, "is damaged (" + verdict.reason + ")")};
    if (verdict.kind == StoreHeaderVerdict::Kind::Sound &&
        static_cast<std::uint64_t>(status.st_size) <= limits.deepCheckBytes) {
        if (const auto damage = DeepDamage(store))
            return {SetAside(store, "is damaged (" + *damage + ")")};
    }
    return {};
}

std::string CookieStoreIn(const std::string& folder)
{
    return folder + "/Cookies";
}

} // namespace browser
