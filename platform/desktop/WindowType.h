#pragma once

#include <cstdint>

// The kind of window an X window asks the window manager for (EWMH _NET_WM_WINDOW_TYPE).
namespace desktop {

// Marks the not yet mapped X window as a notification: window managers show such a window where
// it was put, above the others, also while the desktop is shown and without ending that (KWin
// centres a splash screen instead). One that does not know notifications takes it for a splash
// screen. False when there is no display to ask.
bool MarkAsNotification(std::uint32_t window);

// Whether the session's window manager tiles the windows it manages (i3): it floats a window
// only where its size hints fix its size or its type is a dialog's. False when there is no
// display or no window manager to ask.
bool WindowManagerTiles();

} // namespace desktop
