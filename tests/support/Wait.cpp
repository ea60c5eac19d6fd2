/*
 * Polls a condition until a steady-clock deadline, which changes of the system time do not move.
 */
#include "Wait.h"

#include <thread>

void SleepBriefly()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
             const WaitPause& pause)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Looked at before the clock, so a zero timeout still gets one look.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        pause();
    }
    return true;
}
