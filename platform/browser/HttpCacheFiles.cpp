/*
 * Recognises the disk cache's entry files by name alone, and compares two listings of them to tell
 * whether a clearing has finished.
 */
#include "HttpCacheFiles.h"

#include <algorithm>

namespace browser {

bool IsHttpCacheEntryFile(std::string_view fileName)
{
    constexpr std::size_t kKeyDigits = 16;
    // The size is checked first, so the index below stays in range: "0123456789abcdef_0" has 18
    // characters and passes.
    if (fileName.size() != kKeyDigits + 2 || fileName[kKeyDigits] != '_')
        return false;
    const std::string_view key = fileName.substr(0, kKeyDigits);
    const bool hex = std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
    const char stream = fileName.back();
    return hex && (stream == '0' || stream == '1' || stream == 's');
}

} // namespace browser

namespace browser {

bool AnyStillThere(const std::vector<HttpCacheFile>& before, const std::vector<HttpCacheFile>& now)
{
    // Path and inode must both match, so a rewritten entry does not count as the old one; an empty
    // earlier list gives false.
    return std::any_of(before.begin(), before.end(), [&now](const HttpCacheFile& file) {
        return std::find(now.begin(), now.end(), file) != now.end();
    });
}

} // namespace browser
