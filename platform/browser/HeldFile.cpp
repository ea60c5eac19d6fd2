/*
 * Finds out from the process's own descriptor table whether a file is still open here, and repeats
 * that look until the answer turns false or the time runs out.
 */
#include "HeldFile.h"

#include <dirent.h>
#include <sys/stat.h>
#include <thread>

namespace browser {
namespace {

using namespace std::chrono_literals;

constexpr auto kLookEvery = 5ms;

bool SameFile(const struct stat& a, const struct stat& b)
{
    // Inode numbers are unique only within one device, so both have to match.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

bool HeldOpenHere(const std::string& path)
{
    struct stat wanted;
    if (::stat(path.c_str(), &wanted) != 0)
        return false;
    DIR* descriptors = ::opendir("/proc/self/fd");
    if (!descriptors)
        return false;
    bool held = false;
    while (const dirent* entry = ::readdir(descriptors)) {
        struct stat target;
        // stat() follows the descriptor's link to the file it refers to; the directory's own
        // descriptor is no regular file and never matches.
        if (entry->d_name[0] != '.' &&
            ::stat(("/proc/self/fd/" + std::string(entry->d_name)).c_str(), &target) == 0 &&
            SameFile(target, wanted)) {
            held = true;
            break;
        }
    }
    ::closedir(descriptors);
    return held;
}

bool WaitUntilLetGo(const std::string& path, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (HeldOpenHere(path)) {
        // The limit is checked only after a look, so a zero bound still looks once. With a bound
        // of 12 ms the looks fall at about 0, 5, 10 and 15 ms, and the last one gives up.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kLookEvery);
    }
    return true;
}

} // namespace browser
