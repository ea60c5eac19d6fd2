/*
 * Starts programs for tests with posix_spawnp, each at the head of a process group of its own, and
 * collects how they end. The long-lived ChildProcess and the one-shot Run both go through Spawn,
 * which adds the stdin, group and signal setup to the file actions its caller prepared for output.
 * ExitCode polls without blocking and keeps the code it reaped, and Stop and a timed-out Run
 * signal the negative pid to reach the whole group.
 */
#include "ChildProcess.h"

#include "Wait.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testkit {
namespace {

using namespace std::chrono_literals;

constexpr auto kGraceTime = 3s;
constexpr auto kCommandTimeout = 10s;

// Builds the null-terminated array that posix_spawnp takes. The pointers lead into the strings of
// texts, so these must outlive the array and stay unchanged while it is in use.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Follows the shell's convention: exit(3) gives 3, and an end by SIGKILL (9) gives 128 + 9 = 137.
int CodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// Starts command in a process group of its own, with stdin from /dev/null; stdout and stderr
// go where the file actions say. -1 when it could not be started.
pid_t Spawn(const std::vector<std::string>& command, const Environment& environment,
            posix_spawn_file_actions_t& actions)
{
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Group 0 means that the child's own pid becomes the group's number, which is why callers can
    // signal -pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    // The test may ignore or block signals that the child must see as usual.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Without its flag, each of the attributes set above would be ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF |
                                              POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The spawn call wants writable strings, hence the copy. The command must name at least a
    // program, since front() is taken below.
    auto arguments = command;
    auto variables = environment.Entries();
    pid_t pid = -1;
    if (posix_spawnp(&pid, arguments.front().c_str(), &actions, &attributes,
                     Pointers(arguments).data(), Pointers(variables).data()) != 0)
        pid = -1;
    posix_spawnattr_destroy(&attributes);
    return pid;
}

// Signal 0 only asks whether the group has a member. An ended process that nobody has waited for
// still counts as one, so the child must be reaped before its group can be gone.
bool GroupGone(pid_t group)
{
    return ::kill(-group, 0) != 0 && errno == ESRCH;
}

} // namespace

Environment::Environment()
{
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        // Splits at the first equals sign, so "A=b=c" becomes A with the value "b=c". An entry
        // without one is left out.
        auto equals = text.find('=');
        if (equals != std::string::npos)
            m_variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
}

void Environment::Set(const std::string& name, const std::string& value)
{
    m_variables[name] = value;
}

void Environment::Unset(const std::string& name)
{
    m_variables.erase(name);
}

std::vector<std::string> Environment::Entries() const
{
    std::vector<std::string> entries;
    for (const auto& [name, value] : m_variables)
        entries.push_back(name + "=" + value);
    return entries;
}

ChildProcess::ChildProcess(const std::vector<std::string>& command, const Environment& environment,
                           const std::filesystem::path& output)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Must follow the opening of stdout: stderr becomes a copy of that descriptor, and both
    // streams append to the one file in the order they are written.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    m_pid = Spawn(command, environment, actions);
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess()
{
    Stop();
}

std::optional<int> ChildProcess::ExitCode()
{
    if (m_exitCode || m_pid <= 0)
        return m_exitCode;
    int status = 0;
    // With WNOHANG the call returns 0 while the child runs. Once it returns the pid, the child is
    // reaped and its status cannot be asked for again, so the code is kept. The end time is that
    // of this poll, not of the exit itself.
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_exitCode = CodeOf(status);
        m_endedAt = std::chrono::steady_clock::now();
    }
    return m_exitCode;
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds timeout)
{
    WaitFor([this] { return ExitCode().has_value(); }, timeout);
    return ExitCode();
}

void ChildProcess::Stop()
{
    if (m_pid <= 0 || m_stopped)
        return;
    // The destructor calls Stop again after an explicit one; the flag keeps the signals from being
    // sent twice.
    m_stopped = true;
    ::kill(-m_pid, SIGTERM);
    // Waits for both: ExitCode reaps the program, which would otherwise keep the group alive, and
    // helpers may outlast the program.
    WaitFor([this] { return ExitCode() && GroupGone(m_pid); }, kGraceTime);
    if (!GroupGone(m_pid))
        ::kill(-m_pid, SIGKILL);
    if (!ExitCode()) {
        int status = 0;
        if (::waitpid(m_pid, &status, 0) == m_pid)
            m_exitCode = CodeOf(status);
    }
}

CommandResult Run(const std::vector<std::string>& command, const Environment& environment)
{
    // The child writes to out[1] as its stdout. The parent closes its own copy right after the
    // spawn, or read would never report the end of the output.
    int out[2];
    // Close-on-exec keeps the pipe's own descriptors out of the child; the copy that dup2 makes on
    // stdout stays open.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = Spawn(command, environment, actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    CommandResult result;
    if (pid <= 0) {
        ::close(out[0]);
        return result;
    }
    auto deadline = std::chrono::steady_clock::now() + kCommandTimeout;
    bool timedOut = false;
    char buffer[4096];
    for (;;) {
        // Worked out anew each round, so a command that keeps printing does not extend its time.
        // The test for zero or less also keeps a negative value from poll, which would take it as
        // no limit.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{out[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) == 0) {
            timedOut = true;
            break;
        }
        auto n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        result.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    if (timedOut)
        ::kill(-pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A timeout reports -1 rather than the 137 that SIGKILL would give; output read until then is
    // kept.
    result.exitCode = timedOut ? -1 : CodeOf(status);
    return result;
}

} // namespace testkit
