#pragma once

// The EWMH "showing the desktop" mode of the running window manager, on the default screen of
// the X display the environment names.
namespace desktop {

// Asks the window manager to leave the mode when it is in it and to enter it otherwise. False
// when there is no display, no window manager, or one that does not offer the mode.
bool ToggleShowingDesktop();

} // namespace desktop
