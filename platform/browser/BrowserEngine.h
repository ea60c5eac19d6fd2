#pragma once

#include "platform/browser/HttpCacheFiles.h"

#include <vector>

namespace browser {

// Settings the engine takes only before the application object exists: call first in main.
// Also makes the launch scheme "client:" known to the engine.
void PrepareEngine();

// Empties the HTTP cache of the profile that all browsers share; cookies and other stored data
// stay. UI thread, while the application object exists. The engine clears in the background
// and tells nobody when it is done (this engine version has no such notice); a load that starts
// after the call is not served from what the cache held before it. Once the cache is empty the
// engine restarts its network layer: it closes its connections and reloads the cookies kept on
// disk, and scripts of the pages shown at that moment read no cookies until those pages load
// again. The cookies are set again in the new layer (see CookieKeeper.h).
void ClearHttpCache();

// The files of the shared profile's HTTP cache folder that hold entries. Taken before
// ClearHttpCache, the clearing is done once none of them is left (AnyStillThere).
std::vector<HttpCacheFile> HttpCacheEntryFiles();

} // namespace browser
