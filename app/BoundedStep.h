#pragma once

#include <chrono>
#include <functional>

// Runs the step on the calling thread. Should it not be done within the bound, the process ends
// there and then with exit status 0 (_exit: nothing more of it runs), so that a step that waits
// on something outside the program cannot hold the process for ever.
void RunBounded(const std::function<void()>& step, std::chrono::milliseconds bound);
