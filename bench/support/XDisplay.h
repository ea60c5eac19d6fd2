#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>
#include <xcb/xcb.h>

namespace bench {

struct Rgb
{
    std::uint8_t red = 0, green = 0, blue = 0;

    // Equal within a step of two in every channel.
    bool Near(Rgb other) const;
};

// A top-level window that the window manager lists and that is mapped and viewable.
struct ShownWindow
{
    xcb_window_t id = 0;
    std::string title;
    int width = 0;
    int height = 0;
};

// The X display of DISPLAY, as the benchmarks watch it from outside the programs: which
// windows a process shows, and the colour of a pixel in one of them. Every question is a few
// requests sent together and answered in one round trip to the server.
class XDisplay
{
public:
    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // The shown windows of a process: the window manager's client list, by their _NET_WM_PID.
    std::vector<ShownWindow> WindowsOf(pid_t pid);
    // The colour of the window's pixel at x, y (window coordinates); none when the window has
    // gone or the pixel is not on the screen.
    std::optional<Rgb> Pixel(xcb_window_t window, int x, int y);

private:
    xcb_atom_t Atom(const char* name);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_clientList = 0;
    xcb_atom_t m_pid = 0;
    xcb_atom_t m_name = 0;
    xcb_atom_t m_utf8 = 0;
};

} // namespace bench
