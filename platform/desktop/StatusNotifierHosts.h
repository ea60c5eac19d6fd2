#pragma once

#include <string_view>

// What is known of the StatusNotifier hosts beyond what they say on the bus. Plain logic.
namespace desktop {

// Whether the host that comes with the watcher run by the named program (a process's name, as
// /proc/PID/comm gives it) passes a click on an item on to the item. Enlightenment's shelf
// draws the items but answers a click only with the item's own menu, and asks no item to
// activate itself: there a hidden game could not come back from its icon.
bool HostActivatesItems(std::string_view watcherProgram);

} // namespace desktop
