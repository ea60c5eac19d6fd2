/*
 * Confines the calling thread and another process's threads to two processors. The constructor
 * saves each mask before replacing it. The destructor writes the saved masks back.
 */
#include "Pinning.h"

#include <filesystem>
#include <string>

namespace bench {

PinnedPair::PinnedPair(pid_t pid)
{
    if (::sched_getaffinity(0, sizeof m_own, &m_own) != 0 || CPU_COUNT(&m_own) < 2)
        return;
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &m_own))
            allowed.push_back(cpu);
    // With processors 0, 1, 2 and 5 allowed, the pair is 2 and 5.
    m_processors = {allowed[allowed.size() - 2], allowed.back()};
    cpu_set_t pair;
    CPU_ZERO(&pair);
    CPU_SET(m_processors.first, &pair);
    CPU_SET(m_processors.second, &pair);
    ::sched_setaffinity(0, sizeof pair, &pair);
    std::error_code error;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        const pid_t tid = std::stoi(task.path().filename().string());
        cpu_set_t before;
        // Only threads whose old mask was read and then replaced are kept for restoring; one that
        // ended meanwhile is skipped.
        if (::sched_getaffinity(tid, sizeof before, &before) == 0 &&
            ::sched_setaffinity(tid, sizeof pair, &pair) == 0)
            m_threads.emplace_back(tid, before);
    }
}

PinnedPair::~PinnedPair()
{
    if (m_processors.first < 0)
        return;
    for (auto& [tid, before] : m_threads)
        ::sched_setaffinity(tid, sizeof before, &before);
    ::sched_setaffinity(0, sizeof m_own, &m_own);
}

} // namespace bench
