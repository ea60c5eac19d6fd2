#pragma once

#include <sched.h>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace bench {

// While it lives, the calling thread (and every thread it starts meanwhile) and every thread of
// the process pid run on the last two processors this thread may use, so that a round trip
// between them does not wait for a sleeping processor to wake or a thread to move; on
// destruction each thread gets back the processors it had. With fewer than two processors it
// changes nothing.
class PinnedPair
{
public:
    explicit PinnedPair(pid_t pid);
    ~PinnedPair();
    PinnedPair(const PinnedPair&) = delete;
    PinnedPair& operator=(const PinnedPair&) = delete;

    // The two processors, or -1, -1 when nothing was pinned.
    std::pair<int, int> Processors() const { return m_processors; }

private:
    std::pair<int, int> m_processors{-1, -1};
    cpu_set_t m_own{};
    std::vector<std::pair<pid_t, cpu_set_t>> m_threads;
};

} // namespace bench
