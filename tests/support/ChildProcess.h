#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testkit {

// The environment a child gets: the test's own, with some variables set or removed.
class Environment
{
public:
    Environment();
    void Set(const std::string& name, const std::string& value);
    void Unset(const std::string& name);
    // "NAME=value" entries, as the spawn call wants them.
    std::vector<std::string> Entries() const;

private:
    std::map<std::string, std::string> m_variables;
};

// A program the test started, in a process group of its own, so that whatever it starts in
// turn (the engine's helper processes) ends with it. Its output goes to a file. The group is
// asked to end, then made to, when the object goes.
class ChildProcess
{
public:
    ChildProcess(const std::vector<std::string>& command, const Environment& environment,
                 const std::filesystem::path& output);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    // The exit code once the process has ended by itself through exit(); nothing while it runs.
    // A process ended by a signal reports 128 + the signal's number.
    std::optional<int> ExitCode();
    // When ExitCode() first saw the process ended.
    std::chrono::steady_clock::time_point EndedAt() const { return m_endedAt; }
    // Waits up to timeout for the process to end; its exit code when it did.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
    // Ends the whole group: SIGTERM, then SIGKILL for what is left after a grace time.
    void Stop();

private:
    pid_t m_pid = -1;
    std::optional<int> m_exitCode;
    std::chrono::steady_clock::time_point m_endedAt;
    bool m_stopped = false;
};

struct CommandResult
{
    int exitCode = -1;  // -1 when the command could not be run or did not end in time
    std::string output; // standard output
};

// Runs a short command to its end, with its standard output captured and its standard error
// dropped. A command that does not end within ten seconds is killed.
CommandResult Run(const std::vector<std::string>& command, const Environment& environment);

} // namespace testkit
