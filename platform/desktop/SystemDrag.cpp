/*
 * Asks the X window manager to move or size a window through _NET_WM_MOVERESIZE messages sent to
 * the root window, and reads the button state from the server. It all goes over Qt's own
 * connection, fetched anew on each call and not closed here. A start first looks for the message
 * in the root's _NET_SUPPORTED list, then lets go of the pointer, then sends; a cancel skips that
 * check. Without an X11 connection nothing is sent.
 */
#include "platform/desktop/SystemDrag.h"

#include "platform/desktop/XcbSupport.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

namespace desktop {
namespace {

constexpr std::uint32_t kCancel = 11; // _NET_WM_MOVERESIZE_CANCEL

// Qt's own connection: the button's implicit grab, which the loop needs released, is its.
xcb_connection_t* WindowsConnection()
{
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t Root(xcb_connection_t* c)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    return screen ? screen->root : xcb_window_t{XCB_WINDOW_NONE};
}

bool Offered(xcb_connection_t* c, xcb_window_t root, xcb_atom_t moveResize)
{
    xcb::Reply<xcb_get_property_reply_t> supported(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, xcb::Atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096),
        nullptr));
    // A property that is not set still brings a reply, with format 0, so it ends here too.
    if (!supported || supported->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.get()));
    // The length counts bytes and an atom takes four: 40 bytes are 10 atoms.
    const int count = xcb_get_property_value_length(supported.get()) / 4;
    for (int i = 0; i < count; ++i)
        if (atoms[i] == moveResize)
            return true;
    return false;
}

void SendMoveResize(xcb_connection_t* c, xcb_window_t root, xcb_atom_t moveResize,
                    std::uint32_t window, std::int32_t x, std::int32_t y, std::uint32_t action)
{
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = moveResize;
    // Root coordinates can be negative; the cast keeps their bits, so -1 travels as 0xFFFFFFFF.
    message.data.data32[0] = static_cast<std::uint32_t>(x);
    message.data.data32[1] = static_cast<std::uint32_t>(y);
    message.data.data32[2] = action;
    message.data.data32[3] = action == kCancel ? 0 : XCB_BUTTON_INDEX_1;
    message.data.data32[4] = 1; // a normal application
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // xcb only queues requests: without the flush the message, and the ungrab queued before it,
    // could wait in the buffer.
    xcb_flush(c);
}

} // namespace

bool StartSystemDrag(std::uint32_t window, std::int32_t rootX, std::int32_t rootY,
                     DragDirection direction)
{
    xcb_connection_t* c = WindowsConnection();
    const xcb_window_t root = c ? Root(c) : xcb_window_t{XCB_WINDOW_NONE};
    if (root == XCB_WINDOW_NONE)
        return false;
    const xcb_atom_t moveResize = xcb::Atom(c, "_NET_WM_MOVERESIZE");
    if (!Offered(c, root, moveResize))
        return false;
    // The window manager can take the pointer only once the press's grab is let go.
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    // The enumerators carry the protocol's own direction numbers, so renumbering them would change
    // what is asked for.
    SendMoveResize(c, root, moveResize, window, rootX, rootY,
                   static_cast<std::uint32_t>(direction));
    // True means that the request was sent; the window manager gives no answer to it.
    return true;
}

void CancelSystemDrag(std::uint32_t window)
{
    xcb_connection_t* c = WindowsConnection();
    const xcb_window_t root = c ? Root(c) : xcb_window_t{XCB_WINDOW_NONE};
    if (root != XCB_WINDOW_NONE)
        SendMoveResize(c, root, xcb::Atom(c, "_NET_WM_MOVERESIZE"), window, 0, 0, kCancel);
}

std::optional<bool> LeftButtonDownOnServer()
{
    xcb_connection_t* c = WindowsConnection();
    const xcb_window_t root = c ? Root(c) : xcb_window_t{XCB_WINDOW_NONE};
    if (root == XCB_WINDOW_NONE)
        return std::nullopt;
    // Waits for the server's reply, so each call costs a round trip.
    xcb::Reply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr));
    if (!pointer)
        return std::nullopt;
    return (pointer->mask & XCB_BUTTON_MASK_1) != 0;
}

} // namespace desktop
