#include "platform/desktop/StatusNotifierHosts.h"

namespace desktop {

bool HostActivatesItems(std::string_view watcherProgram)
{
    // The name as the kernel keeps it: at most 15 bytes, and a line break where it is read.
    if (!watcherProgram.empty() && watcherProgram.back() == '\n')
        watcherProgram.remove_suffix(1);
    return watcherProgram != "enlightenment";
}

} // namespace desktop
