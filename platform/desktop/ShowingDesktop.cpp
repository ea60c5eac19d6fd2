#include "platform/desktop/ShowingDesktop.h"

#include "platform/desktop/XcbSupport.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>
#include <xcb/xcb.h>

namespace desktop {
namespace {

using xcb::Atom;
using xcb::Reply;

// The 32-bit values of a window's property of this type; nothing when it is missing or the
// window does not exist.
std::optional<std::vector<std::uint32_t>> Property(xcb_connection_t* c, xcb_window_t window,
                                                   xcb_atom_t property, xcb_atom_t type)
{
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, type, 0, 4096), nullptr));
    if (!reply || reply->type != type || reply->format != 32)
        return std::nullopt;
    auto* values = static_cast<std::uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<std::uint32_t>(values,
                                      values + xcb_get_property_value_length(reply.get()) / 4);
}

// A window manager is running when the root's check window names itself as well: a window
// manager that died leaves the root's properties behind, but not its window.
bool WindowManagerRunning(xcb_connection_t* c, xcb_window_t root)
{
    auto check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
    auto fromRoot = Property(c, root, check, XCB_ATOM_WINDOW);
    if (!fromRoot || fromRoot->empty())
        return false;
    auto fromItself = Property(c, fromRoot->front(), check, XCB_ATOM_WINDOW);
    return fromItself && !fromItself->empty() && fromItself->front() == fromRoot->front();
}

} // namespace

DesktopToggle ToggleShowingDesktop()
{
    int screenNumber = 0;
    xcb::Connection c(xcb_connect(nullptr, &screenNumber));
    if (xcb_connection_has_error(c.get()))
        return DesktopToggle::Failed;
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return DesktopToggle::Failed;
    xcb_window_t root = screens.data->root;

    auto showing = Atom(c.get(), "_NET_SHOWING_DESKTOP");
    if (showing == XCB_ATOM_NONE)
        return DesktopToggle::Failed;
    auto supported = Property(c.get(), root, Atom(c.get(), "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    if (!supported || !WindowManagerRunning(c.get(), root) ||
        std::find(supported->begin(), supported->end(), showing) == supported->end())
        return DesktopToggle::NotOffered;
    auto current = Property(c.get(), root, showing, XCB_ATOM_CARDINAL);
    bool shown = current && !current->empty() && current->front() != 0;

    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = root;
    request.type = showing;
    request.data.data32[0] = shown ? 0 : 1;
    xcb_send_event(c.get(), 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
    // A round trip, so that the request has reached the server before the connection closes.
    Reply<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(c.get(), xcb_get_input_focus(c.get()), nullptr));
    return sync ? DesktopToggle::Toggled : DesktopToggle::Failed;
}

} // namespace desktop
