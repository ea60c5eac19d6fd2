#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace browser {

struct CookieStoreCheckLimits
{
    // How long a cookie store locked by another process is waited for.
    std::chrono::milliseconds lockWait{3000};
    // Stores up to this size get SQLite's own check of every page as well as the header's.
    std::uint64_t deepCheckBytes = 32u << 20;
};

// Checks the profile folder and its cookie store ("Cookies", with its journal "Cookies-journal")
// before the engine opens them, and mends what it can, since the engine razes a damaged store
// and keeps nothing of the run in it, blocks on a store that is not a regular file, and keeps no
// cookie of the run when another process holds the store's SQLite lock as it starts:
// - the folder is made if missing; a folder that takes no file (read-only, full) is reported;
// - a store locked by another process is waited for, within limits.lockWait;
// - a store that is damaged (see JudgeStoreHeader, then SQLite's quick check) or not a regular
//   file is set aside under the name "<name>.damaged-<local time>", never deleted, so the
//   engine makes a new one whose cookies last.
// Returns one line per problem, naming it and the file; none when all is well. Reads only the
// store's header and, through SQLite, the store itself; nothing blocks on a FIFO or a device.
std::vector<std::string> CheckCookieStore(const std::string& folder,
                                          const CookieStoreCheckLimits& limits = {});

// The cookie store in the profile folder.
std::string CookieStoreIn(const std::string& folder);

} // namespace browser
