/*
 * Decides when a program has calmed down enough to be measured. One wait watches the spread of the
 * latest memory samples, the other the processor time used in a fixed window. Both stop at their
 * cap without an error, so callers cannot tell a settled result from a late one.
 */
#include "Settle.h"

#include <algorithm>
#include <deque>
#include <thread>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto SamplePause = std::chrono::milliseconds(250);
constexpr std::size_t SamplesAtRest = 5;

long Judged(const Memory& memory)
{
    return memory.unique > 0 ? memory.unique : memory.pss;
}

} // namespace

Memory SettledMemory(const std::function<Memory()>& sample, std::chrono::milliseconds minimum,
                     std::chrono::milliseconds cap)
{
    const auto start = Clock::now();
    std::deque<Memory> recent;
    for (;;) {
        recent.push_back(sample());
        if (recent.size() > SamplesAtRest)
            recent.pop_front();
        const auto waited = Clock::now() - start;
        if (waited >= cap)
            return recent.back();
        if (waited >= minimum && recent.size() == SamplesAtRest) {
            // With a last sample of 204800 KiB, the highest and lowest may differ by at most 2048
            // KiB.
            auto [low, high] = std::minmax_element(
                recent.begin(), recent.end(),
                [](const Memory& a, const Memory& b) { return Judged(a) < Judged(b); });
            if (Judged(*high) - Judged(*low) <= Judged(recent.back()) / 100)
                return recent.back();
        }
        std::this_thread::sleep_for(SamplePause);
    }
}

void WaitUntilQuiet(const ProgramRun& run, std::chrono::milliseconds cap)
{
    constexpr auto Window = std::chrono::milliseconds(500);
    constexpr double Share = 0.05;
    const auto deadline = Clock::now() + cap;
    while (Clock::now() < deadline) {
        auto before = run.CpuSeconds();
        std::this_thread::sleep_for(Window);
        // The limit is 0.05 x 0.5 s = 0.025 s of processor time. A process that is gone reads 0
        // and so counts as quiet.
        if (run.CpuSeconds() - before < Share * std::chrono::duration<double>(Window).count())
            return;
    }
}

} // namespace bench
