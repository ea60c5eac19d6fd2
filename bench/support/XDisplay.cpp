/*
 * Answers questions about other programs' windows over one xcb connection, opened by the
 * constructor and closed by the destructor. The constructor also finds the root window and interns
 * the atoms that WindowsOf uses in its property requests. WindowsOf and Pixel first empty the
 * event queue, then send requests and wait for the replies. A window may vanish between two
 * requests, so a missing reply means a skipped window or an empty result, not a failed benchmark.
 */
#include "XDisplay.h"

#include "Failure.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace bench {
namespace {

// xcb allocates replies with malloc and leaves them to the caller, so the deleter is free; a null
// reply is never passed to it.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> Own(T* reply)
{
    return Reply<T>(reply, &std::free);
}

// Requests that fail (a window gone in between) leave their errors in the event queue, since
// the replies are asked for without an error slot: drop them, nothing here reads events.
void DropEvents(xcb_connection_t* connection)
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection))
        std::free(event);
}

int Distance(std::uint8_t a, std::uint8_t b)
{
    return a > b ? a - b : b - a;
}

} // namespace

bool Rgb::Near(Rgb other) const
{
    return Distance(red, other.red) <= 2 && Distance(green, other.green) <= 2 &&
           Distance(blue, other.blue) <= 2;
}

XDisplay::XDisplay()
{
    int screen = 0;
    m_connection = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(m_connection)) {
        // xcb reports a bad connection through its return value, so errno is set by hand before
        // Fail.
        errno = ENOTCONN;
        Fail("no X display (run under scripts/xsession.sh)");
    }
    // xcb_connect gives the display's screen as a number, but the setup only offers an iterator,
    // so it is stepped that many times.
    auto roots = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screen; ++i)
        xcb_screen_next(&roots);
    m_root = roots.data->root;
    m_clientList = Atom("_NET_CLIENT_LIST");
    m_pid = Atom("_NET_WM_PID");
    m_name = Atom("_NET_WM_NAME");
    m_utf8 = Atom("UTF8_STRING");
}

XDisplay::~XDisplay()
{
    xcb_disconnect(m_connection);
}

xcb_atom_t XDisplay::Atom(const char* name)
{
    // The 0 asks the server to create a missing atom, so a name that no client has used yet still
    // gets a valid one.
    auto reply = Own(xcb_intern_atom_reply(
        m_connection,
        xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::vector<ShownWindow> XDisplay::WindowsOf(pid_t pid)
{
    DropEvents(m_connection);
    std::vector<ShownWindow> shown;
    auto list = Own(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, m_root, m_clientList, XCB_ATOM_WINDOW, 0, 4096),
        nullptr));
    if (!list)
        return shown;
    auto* windows = static_cast<xcb_window_t*>(xcb_get_property_value(list.get()));
    // The length is in bytes and a window id takes four: 12 bytes are three windows.
    int count = xcb_get_property_value_length(list.get()) / 4;

    struct Asked
    {
        xcb_get_property_cookie_t pid, name;
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
    };
    std::vector<Asked> asked;
    // Every request goes out before any reply is awaited. Twenty windows then cost about one round
    // trip instead of eighty, which matters to a caller that polls.
    for (int i = 0; i < count; ++i)
        asked.push_back(
            {xcb_get_property(m_connection, 0, windows[i], m_pid, XCB_ATOM_CARDINAL, 0, 1),
             xcb_get_property(m_connection, 0, windows[i], m_name, m_utf8, 0, 256),
             xcb_get_window_attributes(m_connection, windows[i]),
             xcb_get_geometry(m_connection, windows[i])});
    for (int i = 0; i < count; ++i) {
        // All four replies are taken before any check can skip the window; an unclaimed one would
        // stay queued in the connection.
        auto owner = Own(xcb_get_property_reply(m_connection, asked[i].pid, nullptr));
        auto name = Own(xcb_get_property_reply(m_connection, asked[i].name, nullptr));
        auto attributes =
            Own(xcb_get_window_attributes_reply(m_connection, asked[i].attributes, nullptr));
        auto geometry = Own(xcb_get_geometry_reply(m_connection, asked[i].geometry, nullptr));
        // A window without the pid property still gets a reply, but of length 0, and is skipped
        // here. One without a name passes and is listed with an empty title.
        if (!owner || xcb_get_property_value_length(owner.get()) != 4 || !name || !attributes ||
            !geometry)
            continue;
        if (*static_cast<std::uint32_t*>(xcb_get_property_value(owner.get())) !=
                static_cast<std::uint32_t>(pid) ||
            attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        // Property values have no terminating zero, so the title is built with its length.
        shown.push_back({windows[i],
                         std::string(static_cast<char*>(xcb_get_property_value(name.get())),
                                     xcb_get_property_value_length(name.get())),
                         geometry->width, geometry->height});
    }
    return shown;
}

std::optional<Rgb> XDisplay::Pixel(xcb_window_t window, int x, int y)
{
    DropEvents(m_connection);
    auto image = Own(xcb_get_image_reply(m_connection,
                                         xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                                       window, static_cast<int16_t>(x),
                                                       static_cast<int16_t>(y), 1, 1, ~0u),
                                         nullptr));
    // Windows of depth 24 and 32 come as 32-bit little-endian pixels: blue, green, red, unused.
    if (!image || image->depth < 24 || xcb_get_image_data_length(image.get()) < 4)
        return std::nullopt;
    const std::uint8_t* pixel = xcb_get_image_data(image.get());
    // The bytes are reversed into Rgb order: 0b 0f 29 in memory becomes red 29, green 0f, blue 0b.
    return Rgb{pixel[2], pixel[1], pixel[0]};
}

} // namespace bench
