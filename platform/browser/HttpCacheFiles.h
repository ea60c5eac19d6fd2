#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace browser {

// Whether a file of the engine's HTTP cache folder holds a cache entry: the disk cache keeps
// each entry in files named by a 16-digit hexadecimal key, "_" and a stream ("0", "1" or "s");
// its index files ("index", "the-real-index") and anything else hold no entry.
bool IsHttpCacheEntryFile(std::string_view fileName);

// One file that holds a cache entry. A page loaded again writes an entry of the same key anew,
// as another file under the same name.
struct HttpCacheFile
{
    std::string path;
    std::uint64_t inode = 0;

    bool operator==(const HttpCacheFile&) const = default;
};

// Whether any of the files seen before a clearing is still there: the clearing is done once
// none is, whatever new entries pages have written since.
bool AnyStillThere(const std::vector<HttpCacheFile>& before, const std::vector<HttpCacheFile>& now);

} // namespace browser
