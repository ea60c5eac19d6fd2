#pragma once

#include "support/QtTestSupport.h"

#include <QColor>
#include <QCoreApplication>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

// The close-tip window as the user meets it in an X session: the real window shown by a process
// of its own (close_tip_probe), the test's own look at the X server, and xdotool's clicks.
namespace tip_on_screen {

// How long these tests wait on the probe, the window manager and the icon managers.
inline constexpr int kTipPatienceMs = 20000;

struct Free
{
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, Free>;

// The test's own look at the X server and its window manager.
class XConnection
{
public:
    XConnection() : m_c(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~XConnection() { xcb_disconnect(m_c); }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    xcb_window_t Root() const { return m_root; }

    xcb_atom_t Atom(const char* name)
    {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    // A property's 32-bit values; empty when it is not set.
    std::vector<std::uint32_t> Property(xcb_window_t window, const char* name)
    {
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, window, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
            nullptr));
        if (!reply || reply->format != 32)
            return {};
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        return {values, values + xcb_get_property_value_length(reply.get()) / 4};
    }

    bool Holds(xcb_window_t window, const char* property, const char* atom)
    {
        const auto values = Property(window, property);
        return std::find(values.begin(), values.end(), Atom(atom)) != values.end();
    }

    std::uint32_t ShowingDesktop()
    {
        const auto value = Property(m_root, "_NET_SHOWING_DESKTOP");
        return value.empty() ? 0 : value.front();
    }

    bool Viewable(xcb_window_t window)
    {
        Reply<xcb_get_window_attributes_reply_t> reply(
            xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, window), nullptr));
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    QPoint OnScreen(xcb_window_t window)
    {
        Reply<xcb_translate_coordinates_reply_t> reply(xcb_translate_coordinates_reply(
            m_c, xcb_translate_coordinates(m_c, window, m_root, 0, 0), nullptr));
        return reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
    }

    QSize SizeOf(xcb_window_t window)
    {
        Reply<xcb_get_geometry_reply_t> reply(
            xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, window), nullptr));
        return reply ? QSize(reply->width, reply->height) : QSize();
    }

    // The screen's colour at a point, as the X server shows it.
    QColor PixelAt(QPoint at)
    {
        Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
            m_c,
            xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, static_cast<std::int16_t>(at.x()),
                          static_cast<std::int16_t>(at.y()), 1, 1, ~0u),
            nullptr));
        if (!image)
            return {};
        // Xvfb's 24-bit screen: 32 bits a pixel, blue first.
        const auto* p = xcb_get_image_data(image.get());
        return QColor(p[2], p[1], p[0]);
    }

    // The smallest box around the screen's pixels of exactly this colour; nothing when there
    // are none.
    std::optional<QRect> BoxOf(QColor colour)
    {
        const auto* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        const int w = screen->width_in_pixels, h = screen->height_in_pixels;
        Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
            m_c,
            xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, 0, 0,
                          static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h), ~0u),
            nullptr));
        if (!image)
            return std::nullopt;
        const auto* pixels = xcb_get_image_data(image.get());
        std::optional<QRect> box;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const auto* p = pixels + (static_cast<std::size_t>(y) * w + x) * 4;
                if (QColor(p[2], p[1], p[0]) == colour)
                    box = box ? box->united(QRect(x, y, 1, 1)) : QRect(x, y, 1, 1);
            }
        }
        return box;
    }

    // Returns once the window manager has handled everything asked of it so far: it answers a
    // request for a new window's frame extents only after the events that came before.
    bool SyncWithWindowManager()
    {
        const xcb_window_t probe = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, probe, m_root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = probe;
        request.type = Atom("_NET_REQUEST_FRAME_EXTENTS");
        xcb_send_event(m_c, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&request));
        xcb_flush(m_c);
        const bool answered = WaitUntil(
            [&] { return !Property(probe, "_NET_FRAME_EXTENTS").empty(); }, kTipPatienceMs);
        xcb_destroy_window(m_c, probe);
        xcb_flush(m_c);
        return answered;
    }

private:
    xcb_connection_t* m_c;
    xcb_window_t m_root;
};

// The real close-tip window in a process of its own, placed, arranged and shown.
class ShownTip
{
public:
    ShownTip(QPoint at, bool fitsRight, bool fitsBelow)
        : ShownTip({"show", QString::number(at.x()), QString::number(at.y()), fitsRight ? "1" : "0",
                    fitsBelow ? "1" : "0"},
                   QProcessEnvironment::systemEnvironment())
    {
        m_at = at;
    }
    // The probe in another of its modes, in this environment.
    ShownTip(const QStringList& arguments, const QProcessEnvironment& environment)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(KORVALIN_BINARY_DIR "/bin/close_tip_probe"), arguments);
    }
    ~ShownTip()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished();
    }

    // Waits for the window to be shown; its X window then, 0 when it was not.
    xcb_window_t Shown()
    {
        if (!WaitForLine("shown "))
            return 0;
        return static_cast<xcb_window_t>(m_lines.back().mid(6).toULongLong());
    }

    // A point of the window, on the screen.
    QPoint At(int x, int y) const { return m_at + QPoint(x, y); }

    bool WaitForLine(const QString& prefix)
    {
        return WaitUntil(
            [&] {
                m_process.waitForReadyRead(10);
                while (m_process.canReadLine())
                    m_lines.push_back(QString::fromUtf8(m_process.readLine()).trimmed());
                return std::any_of(m_lines.begin(), m_lines.end(),
                                   [&](const QString& l) { return l.startsWith(prefix); });
            },
            kTipPatienceMs);
    }

    // The exit code once the process has ended by itself; nothing when it crashed or did not
    // end.
    std::optional<int> ExitCode()
    {
        if (!m_process.waitForFinished(20000) || m_process.exitStatus() != QProcess::NormalExit)
            return std::nullopt;
        for (const auto& l : QString::fromUtf8(m_process.readAllStandardOutput()).split('\n'))
            if (!l.isEmpty())
                m_lines.push_back(l);
        return m_process.exitCode();
    }

    const QStringList& Lines() const { return m_lines; }

private:
    QPoint m_at;
    QProcess m_process;
    QStringList m_lines;
};

inline void Xdotool(const QStringList& arguments)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0)
        << arguments.join(' ').toStdString();
}

} // namespace tip_on_screen
