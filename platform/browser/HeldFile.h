#pragma once

#include <chrono>
#include <string>

namespace browser {

// Whether a descriptor of this process refers to the file at path (the same file, whatever the
// name it was opened by). Reads /proc/self/fd; a file that is not there is held by no one.
bool HeldOpenHere(const std::string& path);

// Waits until no descriptor of this process refers to the file any more, looking every few
// milliseconds, for at most bound; whether it got there. A file that is not held is let go at
// once. Another thread is to close it: this one only sleeps.
bool WaitUntilLetGo(const std::string& path, std::chrono::milliseconds bound);

} // namespace browser
