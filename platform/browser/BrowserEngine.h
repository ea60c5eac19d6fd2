#pragma once

namespace browser {

// Settings the engine takes only before the application object exists: call first in main.
void PrepareEngine();

} // namespace browser
