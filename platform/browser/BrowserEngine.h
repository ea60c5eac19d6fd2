#pragma once

namespace browser {

// Settings the engine takes only before the application object exists: call first in main.
// Also makes the launch scheme "client:" known to the engine.
void PrepareEngine();

// Empties the HTTP cache of the profile that all browsers share; cookies and other stored data
// stay. UI thread, while the application object exists. The engine clears in the background
// and tells nobody when it is done; a load that starts after the call is not served from what
// the cache held before it. Soon after, the engine restarts its network layer, which ends the
// loads then under way and leaves the shown pages' script access to cookies empty until they
// load again.
void ClearHttpCache();

} // namespace browser
