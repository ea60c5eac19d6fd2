#include "platform/desktop/WindowType.h"

#include "platform/desktop/XcbSupport.h"

#include <array>
#include <string_view>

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

namespace {

// A window property read as text; empty when it is not set.
std::string_view PropertyText(xcb_connection_t* c, xcb_window_t window, const char* name,
                              xcb::Reply<xcb_get_property_reply_t>& reply)
{
    reply.reset(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, xcb::Atom(c, name), XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
        nullptr));
    if (!reply)
        return {};
    return {static_cast<const char*>(xcb_get_property_value(reply.get())),
            static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))};
}

} // namespace

bool WindowManagerTiles()
{
    xcb::Connection c(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(c.get()))
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c.get())).data->root;
    // The window manager names itself on the window that _NET_SUPPORTING_WM_CHECK points at.
    xcb::Reply<xcb_get_property_reply_t> check, name;
    const std::string_view pointer = PropertyText(c.get(), root, "_NET_SUPPORTING_WM_CHECK", check);
    if (pointer.size() != sizeof(xcb_window_t))
        return false;
    xcb_window_t wm = 0;
    std::memcpy(&wm, pointer.data(), sizeof wm);
    return PropertyText(c.get(), wm, "_NET_WM_NAME", name) == "i3";
}

} // namespace desktop
