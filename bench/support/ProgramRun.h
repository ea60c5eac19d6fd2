#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace bench {

// What a process, or a set of them, holds in memory, in KiB.
struct Memory
{
    // The proportional set size: a page that n processes map counts 1/n in each, so the sum
    // over a set of processes moves whenever a process outside the set maps or unmaps the
    // same library pages (other engine programs on the machine do).
    long pss = 0;
    // The distinct physical pages the processes map, each counted once however many of them
    // map it: the set's resident memory as if no process outside it shared a page (memory
    // shared with the X server included). Needs root, which may read page frame numbers; 0
    // otherwise.
    long unique = 0;
};

// One start of a program, watched from outside: it runs with no arguments in a fresh private
// home (HOME is a new temporary directory holding an empty Desktop folder, so the browser
// profile starts cold), in a process group of its own, with its output in a log file in that
// home. The benchmark becomes the subreaper of what the program starts, so the engine's helper
// processes stay in view, and reaped, even when their parent has gone.
//
// Destroying the run kills the program and every descendant, waits until all are gone and
// removes the home.
class ProgramRun
{
public:
    explicit ProgramRun(const std::string& path, std::vector<std::string> arguments = {});
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    pid_t Pid() const { return m_pid; }
    // Seconds since just before the program was spawned.
    double Seconds() const;
    // Whether the program's own process still runs.
    bool Running() const;
    // What it wrote to standard output and error so far.
    std::string Output() const;

    // The program's process and all of its descendants.
    std::vector<pid_t> Tree() const;
    // The memory of the whole tree, and of the program's process alone.
    Memory TreeMemory() const;
    Memory OwnMemory() const;
    // Processor time the program's process has used, every thread, user and system.
    double CpuSeconds() const;
    // The port on 127.0.0.1 at or above first on which the program's process listens.
    std::optional<std::uint16_t> ListeningPort(std::uint16_t first) const;

private:
    void EndTree();

    std::string m_home;
    pid_t m_pid = -1;
    std::chrono::steady_clock::time_point m_start;
};

} // namespace bench
