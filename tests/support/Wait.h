#pragma once

#include <chrono>
#include <functional>

// How a wait passes the time between two looks at its condition.
using WaitPause = std::function<void()>;

// Sleeps 20 ms: the pause of a wait with no event loop to run.
void SleepBriefly();

// Looks at the condition until it holds or the time is up, pausing between looks; true when it
// held. The one wait of the tests: a Qt test pauses by running its event loop (WaitUntil).
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::seconds(20),
             const WaitPause& pause = SleepBriefly);
