#include "platform/desktop/WindowType.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace desktop {
namespace {

struct Disconnect
{
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
struct Free
{
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, Free>;

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

} // namespace

bool MarkAsNotification(std::uint32_t window)
{
    std::unique_ptr<xcb_connection_t, Disconnect> c(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(c.get()))
        return false;
    const std::array<xcb_atom_t, 2> types = {Atom(c.get(), "_NET_WM_WINDOW_TYPE_NOTIFICATION"),
                                             Atom(c.get(), "_NET_WM_WINDOW_TYPE_SPLASH")};
    const xcb_void_cookie_t change = xcb_change_property_checked(
        c.get(), XCB_PROP_MODE_REPLACE, window, Atom(c.get(), "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
        32, types.size(), types.data());
    // Checked, so that the property is set before the caller goes on to map the window.
    Reply<xcb_generic_error_t> error(xcb_request_check(c.get(), change));
    return !error;
}

} // namespace desktop
