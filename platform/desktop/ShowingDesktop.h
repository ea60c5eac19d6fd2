#pragma once

#include "platform/desktop/DesktopTypes.h"

// The EWMH "showing the desktop" mode of the running window manager, on the default screen of
// the X display the environment names.
namespace desktop {

// Asks the window manager to leave the mode when it is in it and to enter it otherwise. Not
// offered without a window manager or by one that does not name the mode among those it
// supports; failed without a display or when the request cannot be delivered.
DesktopToggle ToggleShowingDesktop();

} // namespace desktop
