#pragma once

#include "ProgramRun.h"

#include <chrono>
#include <functional>

namespace bench {

// A memory reading taken once it has come to rest: sampled every quarter second until the last
// second of samples (five) lies within one per cent, after at least the minimum time; at the
// cap the last sample is taken as it is. The pages counted once judge the rest where they can
// be read, since the PSS moves with other programs; the same rule for every program measured.
Memory SettledMemory(const std::function<Memory()>& sample,
                     std::chrono::milliseconds minimum = std::chrono::milliseconds(1500),
                     std::chrono::milliseconds cap = std::chrono::seconds(15));

// Waits until the program's process has been nearly idle (under 5 per cent of one processor
// over half a second), or until the cap.
void WaitUntilQuiet(const ProgramRun& run,
                    std::chrono::milliseconds cap = std::chrono::seconds(10));

} // namespace bench
