#include "EngineShutdown.h"

// Qt's own teardown of the application object runs the routines added with qAddPostRoutine;
// the engine shuts itself down in one of them. Qt exports it without declaring it in a public
// header. It empties the list, so the application object's destruction runs them no second time.
void qt_call_post_routines();

namespace browser {

void ShutDownEngine()
{
    qt_call_post_routines();
}

} // namespace browser
