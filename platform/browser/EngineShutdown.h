#pragma once

namespace browser {

// Shuts the browser engine down while the application object still exists, as its destruction
// would: the shared profile is released and the engine writes what it keeps on disk, the cookie
// store above all, before this returns. Without it a process that ends through exit() keeps only
// what the engine's periodic write (about every 30 s) has saved. Every page must be gone first;
// afterwards no browser can be made. UI thread, once.
void ShutDownEngine();

} // namespace browser
