/*
 * Spawns a program in its own process group and temporary home, then observes it through /proc.
 * Tree finds the processes that belong to the run by group and by parent, and both the tree's
 * memory reading and EndTree start from that list. The constructor makes this process the
 * subreaper before it spawns, because EndTree can reap orphaned descendants only if they are
 * handed to it. A process whose /proc files are gone reads as empty or zero.
 */
#include "ProgramRun.h"

#include "Failure.h"

#include <algorithm>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <unordered_set>

extern char** environ;

namespace bench {
namespace {

constexpr std::uint16_t PortSpan = 256;

struct ProcessEntry
{
    pid_t parent = 0;
    pid_t group = 0;
};

// The fields of /proc/PID/stat after the command name, which may itself hold spaces and
// parentheses: [0] is the state, [1] the parent, [2] the group, [11] utime, [12] stime.
std::vector<std::string> StatFields(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(file, line);
    // The last parenthesis ends the name: "42 (a) b) S 1 42" leaves S, 1 and 42. A process that is
    // gone gives no line and so an empty result.
    auto close = line.rfind(')');
    std::vector<std::string> fields;
    if (close == std::string::npos)
        return fields;
    std::istringstream rest(line.substr(close + 1));
    for (std::string field; rest >> field;)
        fields.push_back(field);
    return fields;
}

std::map<pid_t, ProcessEntry> Processes()
{
    std::map<pid_t, ProcessEntry> processes;
    DIR* proc = ::opendir("/proc");
    while (dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(entry->d_name, &end, 10);
        if (*end != '\0' || pid <= 0)
            continue;
        auto fields = StatFields(static_cast<pid_t>(pid));
        if (fields.size() > 2)
            processes[static_cast<pid_t>(pid)] = {static_cast<pid_t>(std::stol(fields[1])),
                                                  static_cast<pid_t>(std::stol(fields[2]))};
    }
    ::closedir(proc);
    return processes;
}

long PssOf(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(file, line);)
        if (line.rfind("Pss:", 0) == 0)
            return std::stol(line.substr(4));
    return 0;
}

// Adds the page frames that the process has resident to frames. Only mappings with resident
// pages are read from the page map: the engine reserves tens of gigabytes it never touches.
void AddFrames(pid_t pid, std::unordered_set<std::uint64_t>& frames)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    int pagemap = ::open((proc + "/pagemap").c_str(), O_RDONLY | O_CLOEXEC);
    if (pagemap < 0)
        return;
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    std::ifstream smaps(proc + "/smaps");
    std::uint64_t start = 0, end = 0;
    std::vector<std::uint64_t> entries;
    for (std::string line; std::getline(smaps, line);) {
        // smaps gives each mapping an address line followed by its figures, so start and end
        // belong to the Rss line met next.
        if (std::sscanf(line.c_str(), "%" SCNx64 "-%" SCNx64 " ", &start, &end) == 2)
            continue;
        if (line.rfind("Rss:", 0) != 0 || std::stol(line.substr(4)) == 0)
            continue;
        entries.resize((end - start) / pageSize);
        const auto bytes = entries.size() * sizeof(std::uint64_t);
        // The page map holds one 8-byte entry per virtual page: with 4096-byte pages, address
        // 0x400000 is page 1024, at offset 8192.
        const auto offset = static_cast<off_t>(start / pageSize * sizeof(std::uint64_t));
        if (::pread(pagemap, entries.data(), bytes, offset) != static_cast<ssize_t>(bytes))
            continue;
        // Bit 63: present; bits 0-54: the frame number, 0 when the reader may not see it.
        for (auto entry : entries)
            if ((entry >> 63) != 0 && (entry & ((1ull << 55) - 1)) != 0)
                frames.insert(entry & ((1ull << 55) - 1));
    }
    ::close(pagemap);
}

Memory MemoryOf(const std::vector<pid_t>& pids)
{
    Memory memory;
    // One set shared by all the processes is what makes a page mapped by several count once. 256
    // frames of 4 KiB give 1024 KiB.
    std::unordered_set<std::uint64_t> frames;
    for (pid_t pid : pids) {
        memory.pss += PssOf(pid);
        AddFrames(pid, frames);
    }
    memory.unique = static_cast<long>(frames.size() * (::sysconf(_SC_PAGESIZE) / 1024));
    return memory;
}

// Inodes of the sockets listening on 127.0.0.1, by port, for ports in [first, first + span).
std::map<unsigned long, std::uint16_t> LoopbackListeners(std::uint16_t first)
{
    std::map<unsigned long, std::uint16_t> listeners;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream row(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
        unsigned long inode = 0;
        row >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
            timeout >> inode;
        if (state != "0A" || local.rfind("0100007F:", 0) != 0)
            continue;
        auto port = std::stoul(local.substr(9), nullptr, 16);
        if (port >= first && port < first + std::size_t{PortSpan})
            listeners[inode] = static_cast<std::uint16_t>(port);
    }
    return listeners;
}

} // namespace

ProgramRun::ProgramRun(const std::string& path, std::vector<std::string> arguments)
{
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    char pattern[] = "/tmp/korvalin-bench.XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        Fail("mkdtemp");
    m_home = pattern;
    std::filesystem::create_directory(m_home + "/Desktop");

    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (std::strncmp(*variable, "HOME=", 5) != 0)
            variables.emplace_back(*variable);
    variables.push_back("HOME=" + m_home);
    // These pointers lead into variables, which must not grow from here on until the spawn; the
    // null pointer ends the list.
    std::vector<char*> envp;
    for (auto& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    const std::string log = m_home + "/output.log";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Actions run in the order added, so standard error joins the log only once descriptor 1 has
    // been opened on it.
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group numbered like the child's own pid, which is why m_pid serves as
    // the group id in Tree and EndTree.
    posix_spawnattr_setpgroup(&attributes, 0);
    arguments.insert(arguments.begin(), path);
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    m_start = std::chrono::steady_clock::now();
    int error = ::posix_spawn(&m_pid, path.c_str(), &files, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        // No destructor runs for an object whose constructor throws, so the home is removed here;
        // errno is set afterwards because the removal may change it.
        std::filesystem::remove_all(m_home);
        errno = error;
        Fail(path.c_str());
    }
}

ProgramRun::~ProgramRun()
{
    EndTree();
    std::error_code ignored;
    std::filesystem::remove_all(m_home, ignored);
}

double ProgramRun::Seconds() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

bool ProgramRun::Running() const
{
    auto fields = StatFields(m_pid);
    // An ended process keeps its stat file, in state Z, until it is reaped.
    return !fields.empty() && fields[0] != "Z";
}

std::string ProgramRun::Output() const
{
    std::ifstream file(m_home + "/output.log");
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The list grows while it is walked, by index since push_back can move it, so children of children
// are reached too; the find keeps a process from entering twice.
std::vector<pid_t> ProgramRun::Tree() const
{
    auto processes = Processes();
    std::vector<pid_t> tree;
    for (auto& [pid, entry] : processes)
        if (pid == m_pid || entry.group == m_pid)
            tree.push_back(pid);
    // Descendants that moved to a group of their own.
    for (std::size_t i = 0; i < tree.size(); ++i)
        for (auto& [pid, entry] : processes)
            if (entry.parent == tree[i] && std::find(tree.begin(), tree.end(), pid) == tree.end())
                tree.push_back(pid);
    return tree;
}

Memory ProgramRun::TreeMemory() const
{
    return MemoryOf(Tree());
}

Memory ProgramRun::OwnMemory() const
{
    return MemoryOf({m_pid});
}

double ProgramRun::CpuSeconds() const
{
    auto fields = StatFields(m_pid);
    if (fields.size() < 13)
        return 0;
    // At 100 ticks per second, 150 user and 100 system ticks are 2.5 s.
    auto ticks = std::stod(fields[11]) + std::stod(fields[12]);
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The socket table does not name the owning process, so listening sockets are matched by inode
// with the links in the process's fd directory, which read like socket:[12345].
std::optional<std::uint16_t> ProgramRun::ListeningPort(std::uint16_t first) const
{
    auto listeners = LoopbackListeners(first);
    if (listeners.empty())
        return std::nullopt;
    const std::string fds = "/proc/" + std::to_string(m_pid) + "/fd";
    std::error_code error;
    for (auto& fd : std::filesystem::directory_iterator(fds, error)) {
        auto target = std::filesystem::read_symlink(fd.path(), error).string();
        unsigned long inode = 0;
        if (std::sscanf(target.c_str(), "socket:[%lu]", &inode) == 1)
            if (auto found = listeners.find(inode); found != listeners.end())
                return found->second;
    }
    return std::nullopt;
}

void ProgramRun::EndTree()
{
    // Taken before the kill, because a process whose parent dies gets a new parent and could no
    // longer be found through the old one.
    auto tree = Tree();
    ::kill(-m_pid, SIGKILL);
    for (pid_t pid : tree)
        ::kill(pid, SIGKILL);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        // Killed children stay in /proc as zombies until waited for, and orphans become children
        // of this process only as their parents die, so reaping is repeated each time round.
        while (::waitpid(-m_pid, nullptr, WNOHANG) > 0) {
        }
        for (pid_t pid : tree)
            ::waitpid(pid, nullptr, WNOHANG);
        bool gone = std::none_of(tree.begin(), tree.end(), [](pid_t pid) {
            return std::filesystem::exists("/proc/" + std::to_string(pid));
        });
        // A process started after the first listing is not in tree, so the run is listed afresh
        // before it counts as over.
        if (gone && Tree().empty())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::fprintf(stderr, "%s: the processes of run %d did not all end\n",
                 program_invocation_short_name, m_pid);
}

} // namespace bench
