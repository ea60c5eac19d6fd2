#include "platform/desktop/ShowingDesktop.h"

#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

// Failure messages show texts as text.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// The close-tip window in the X session of scripts/xsession.sh, under openbox, as the user meets
// it: shown by a process of its own (close_tip_probe) and clicked with xdotool.
namespace {

bool WaitFor(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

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
        const bool answered =
            WaitFor([&] { return !Property(probe, "_NET_FRAME_EXTENTS").empty(); });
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
    ShownTip(QPoint at, bool fitsRight, bool fitsBelow) : m_at(at)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(KORVALIN_BINARY_DIR "/bin/close_tip_probe"),
                        {"show", QString::number(at.x()), QString::number(at.y()),
                         fitsRight ? "1" : "0", fitsBelow ? "1" : "0"});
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
        return WaitFor([&] {
            m_process.waitForReadyRead(10);
            while (m_process.canReadLine())
                m_lines.push_back(QString::fromUtf8(m_process.readLine()).trimmed());
            return std::any_of(m_lines.begin(), m_lines.end(),
                               [&](const QString& l) { return l.startsWith(prefix); });
        });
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

void Xdotool(const QStringList& arguments)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0)
        << arguments.join(' ').toStdString();
}

// A plain window that notes where it was pressed.
class PressedWindow : public QWidget
{
public:
    PressedWindow(QRect bounds, QColor colour)
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        QPalette palette;
        palette.setColor(QPalette::Window, colour);
        setPalette(palette);
        setAutoFillBackground(true);
        setGeometry(bounds);
    }
    std::vector<QPoint> presses;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        presses.push_back(event->globalPosition().toPoint());
    }
};

const QColor kBelow(255, 0, 0);

class CloseTipOnTheDesktop : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "close_tip_desktop_test";
        static char* argv[] = {name, nullptr};
        static QApplication app(argc, argv);
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_x.SyncWithWindowManager()) << "no window manager that answers";
        if (m_x.ShowingDesktop() != 0) {
            ASSERT_EQ(desktop::ToggleShowingDesktop(), desktop::DesktopToggle::Toggled);
            ASSERT_TRUE(WaitFor([&] { return m_x.ShowingDesktop() == 0; }));
        }
    }

    // A normal window under where the tip goes, shown and active.
    std::unique_ptr<PressedWindow> WindowBelow()
    {
        auto window = std::make_unique<PressedWindow>(QRect(200, 100, 700, 400), kBelow);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(WaitFor([&] {
            return window->isActiveWindow() && m_x.PixelAt({850, 450}) == kBelow;
        }));
        return window;
    }

    XConnection m_x;
};

TEST_F(CloseTipOnTheDesktop, ShownOverTheShownDesktopWhereItWasPlacedWithoutLeavingIt)
{
    ASSERT_EQ(desktop::ToggleShowingDesktop(), desktop::DesktopToggle::Toggled);
    ASSERT_TRUE(WaitFor([&] { return m_x.ShowingDesktop() == 1; }));

    ShownTip tip({300, 200}, true, true);
    const xcb_window_t window = tip.Shown();
    ASSERT_NE(window, 0u) << "the window manager kept the tip hidden";
    EXPECT_TRUE(m_x.Viewable(window));
    ASSERT_TRUE(m_x.SyncWithWindowManager());
    EXPECT_EQ(m_x.ShowingDesktop(), 1u) << "showing the tip ended the showing of the desktop";
    EXPECT_EQ(m_x.OnScreen(window), QPoint(300, 200));
    EXPECT_TRUE(m_x.Holds(window, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"));
    // A taskbar lists only windows of the normal kinds that do not ask to be skipped.
    const auto types = m_x.Property(window, "_NET_WM_WINDOW_TYPE");
    ASSERT_FALSE(types.empty());
    EXPECT_TRUE(types.front() == m_x.Atom("_NET_WM_WINDOW_TYPE_SPLASH") ||
                types.front() == m_x.Atom("_NET_WM_WINDOW_TYPE_UTILITY") ||
                m_x.Holds(window, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"))
        << "the tip would get a taskbar entry";
}

TEST_F(CloseTipOnTheDesktop, StaysAboveAWindowActivatedAfterIt)
{
    ShownTip tip({300, 200}, true, true);
    const xcb_window_t window = tip.Shown();
    ASSERT_NE(window, 0u);
    auto below = WindowBelow();
    below->raise();
    ASSERT_TRUE(m_x.SyncWithWindowManager());

    const auto stacking = m_x.Property(m_x.Root(), "_NET_CLIENT_LIST_STACKING");
    const auto tipAt = std::find(stacking.begin(), stacking.end(), window);
    const auto otherAt =
        std::find(stacking.begin(), stacking.end(), static_cast<std::uint32_t>(below->winId()));
    ASSERT_NE(tipAt, stacking.end());
    ASSERT_NE(otherAt, stacking.end());
    EXPECT_GT(tipAt, otherAt) << "the bottom of the stack comes first";
    EXPECT_NE(m_x.PixelAt(tip.At(170, 60)), kBelow) << "the banner is hidden";
}

// Where the tip has neither picture nor text, the window beneath shows and takes the pointer.
TEST_F(CloseTipOnTheDesktop, OutsideItsPicturesItIsSeeThrough)
{
    auto below = WindowBelow();
    ShownTip tip({300, 200}, true, true);
    ASSERT_NE(tip.Shown(), 0u);
    const QPoint banner = tip.At(170, 60), clear = tip.At(200, 12);
    ASSERT_TRUE(WaitFor([&] { return m_x.PixelAt(banner) != kBelow; }));
    EXPECT_EQ(m_x.PixelAt(clear), kBelow);

    // The press on the banner, which the window beneath must not see, comes first.
    Xdotool({"mousemove", QString::number(banner.x()), QString::number(banner.y()), "click", "1"});
    Xdotool({"mousemove", QString::number(clear.x()), QString::number(clear.y()), "click", "1"});
    ASSERT_TRUE(WaitFor([&] { return !below->presses.empty(); }));
    EXPECT_EQ(below->presses.front(), clear);
}

TEST_F(CloseTipOnTheDesktop, ClickOnTheCloseButtonEndsTheProcessAtOnce)
{
    ShownTip tip({300, 200}, false, true);
    ASSERT_NE(tip.Shown(), 0u);
    // Panel1 at 20, 20 after the arrow for the left side; the middle of its button.
    const QPoint button = tip.At(37, 37);
    Xdotool({"mousemove", QString::number(button.x()), QString::number(button.y()), "click", "1"});
    EXPECT_EQ(tip.ExitCode(), 0);
    EXPECT_FALSE(tip.Lines().contains("release handled")) << tip.Lines().join('|').toStdString();
}

TEST_F(CloseTipOnTheDesktop, PressOnTheCloseButtonReleasedOutsideLeavesItToTheCountdown)
{
    ShownTip tip({300, 200}, true, true);
    ASSERT_NE(tip.Shown(), 0u);
    // Panel1 at 290, 20 after the arrow for the right side.
    const QPoint button = tip.At(307, 37), away = tip.At(150, 60);
    Xdotool({"mousemove", QString::number(button.x()), QString::number(button.y()), "mousedown",
             "1", "mousemove", QString::number(away.x()), QString::number(away.y()), "mouseup",
             "1"});
    ASSERT_TRUE(tip.WaitForLine("release handled")) << "the release ended the process";
    EXPECT_EQ(tip.ExitCode(), 0);
    const QStringList countdown = {"label 5", "label 7", "label 6", "label 5",
                                   "label 4", "label 3", "label 2", "label 1"};
    EXPECT_EQ(tip.Lines().mid(tip.Lines().indexOf("release handled") + 1), countdown);
}

} // namespace
