#include "platform/desktop/WindowType.h"

#include "platform/desktop/XcbSupport.h"

#include <array>

namespace desktop {

bool MarkAsNotification(std::uint32_t window)
{
    xcb::Connection c(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(c.get()))
        return false;
    const std::array<xcb_atom_t, 2> types = {xcb::Atom(c.get(), "_NET_WM_WINDOW_TYPE_NOTIFICATION"),
                                             xcb::Atom(c.get(), "_NET_WM_WINDOW_TYPE_SPLASH")};
    const xcb_void_cookie_t change = xcb_change_property_checked(
        c.get(), XCB_PROP_MODE_REPLACE, window, xcb::Atom(c.get(), "_NET_WM_WINDOW_TYPE"),
        XCB_ATOM_ATOM, 32, types.size(), types.data());
    // Checked, so that the property is set before the caller goes on to map the window.
    xcb::Reply<xcb_generic_error_t> error(xcb_request_check(c.get(), change));
    return !error;
}

} // namespace desktop
