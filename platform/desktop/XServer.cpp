/*
 * Tries a connection and closes it again; xcb_connect returns an object to disconnect even when it
 * fails.
 */
#include "platform/desktop/XServer.h"

#include <xcb/xcb.h>

namespace desktop {

bool XServerReachable(const std::string& display)
{
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    const bool reached = xcb_connection_has_error(c) == 0;
    xcb_disconnect(c);
    return reached;
}

} // namespace desktop
