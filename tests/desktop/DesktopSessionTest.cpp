#include "platform/codepage/Utf8.h"
#include "platform/desktop/DesktopServices.h"
#include "platform/desktop/PlasmaFirstRun.h"
#include "support/PrivateHome.h"
#include "support/RunningProgram.h"
#include "support/Wait.h"

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

// Desktop tests in the X session of scripts/xsession.sh: openbox as the window manager and a
// pcmanfm desktop started by the test.
namespace {

namespace fs = std::filesystem;

std::u16string U16(const fs::path& path)
{
    return codepage::FromUtf8(path.string());
}

// The test's own look at the X server.
class XConnection
{
public:
    XConnection() : m_c(xcb_connect(nullptr, nullptr))
    {
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
    }
    ~XConnection() { xcb_disconnect(m_c); }

    // The root window's _NET_SHOWING_DESKTOP; 0 while the window manager has not set it.
    std::uint32_t ShowingDesktop()
    {
        auto* atom = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, 20, "_NET_SHOWING_DESKTOP"),
                                           nullptr);
        auto* reply = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, m_screen->root, atom->atom, XCB_ATOM_CARDINAL, 0, 1),
            nullptr);
        std::uint32_t value = 0;
        if (reply && xcb_get_property_value_length(reply) == 4)
            value = *static_cast<std::uint32_t*>(xcb_get_property_value(reply));
        std::free(reply);
        std::free(atom);
        return value;
    }

    struct Box
    {
        int left, top, right, bottom;
    };
    // The smallest box around the screen's pure red pixels.
    std::optional<Box> RedBox()
    {
        int w = m_screen->width_in_pixels, h = m_screen->height_in_pixels;
        auto* image = xcb_get_image_reply(
            m_c,
            xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_screen->root, 0, 0,
                          static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h), ~0u),
            nullptr);
        if (!image)
            return std::nullopt;
        // Xvfb's 24-bit screen: 32 bits a pixel, blue first.
        const auto* pixels = xcb_get_image_data(image);
        std::optional<Box> box;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const auto* p = pixels + (static_cast<std::size_t>(y) * w + x) * 4;
                if (p[2] != 0xFF || p[1] != 0 || p[0] != 0)
                    continue;
                if (!box)
                    box = Box{x, y, x, y};
                box = Box{std::min(box->left, x), std::min(box->top, y), std::max(box->right, x),
                          std::max(box->bottom, y)};
            }
        }
        std::free(image);
        return box;
    }

private:
    xcb_connection_t* m_c;
    xcb_screen_t* m_screen;
};

class DesktopSessionTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // No bus, so that Qt does not start one that outlives the test (see PrivateHome).
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/korvalin-test-bus", 0);
        static int argc = 1;
        static char name[] = "desktop_session_test";
        static char* argv[] = {name, nullptr};
        static QGuiApplication app(argc, argv);
    }

    PrivateHome m_home;
};

// pcmanfm is given the shortcut's position before it starts, as a user's earlier move leaves
// it; the icon must then be where it draws it.
TEST_F(DesktopSessionTest, FindsTheShortcutWherePcmanfmDrawsIt)
{
    auto icon = m_home.Root() / "red.png";
    QImage red(48, 48, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(icon.string())));
    auto services = desktop::CreateDesktopServices(U16(icon));
    services->CreateShortcutFile(u"/bin/true", u"Korvalin", u"Korvalin 游戏");
    m_home.Dir().Write("home/.config/pcmanfm/default/desktop-items-0.conf",
                       "[*]\nwallpaper_mode=color\ndesktop_bg=#000000\ndesktop_fg=#ffffff\n"
                       "desktop_shadow=#000000\n\n[Korvalin 游戏.desktop]\nx=600\ny=400\n");
    auto runtime = m_home.Root() / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));

    XConnection x;
    ASSERT_FALSE(x.RedBox()) << "the screen shows red before the desktop starts";
    RunningProgram pcmanfm("pcmanfm", {"--desktop"}, environment);
    ASSERT_TRUE(pcmanfm.Started());
    std::optional<XConnection::Box> drawn;
    ASSERT_TRUE(WaitFor([&] { return (drawn = x.RedBox()).has_value(); }));

    auto icons = services->DesktopIcons();
    auto ours = std::find_if(icons.begin(), icons.end(), [](const desktop::DesktopIcon& i) {
        return i.label == u"Korvalin 游戏";
    });
    ASSERT_NE(ours, icons.end());
    EXPECT_EQ(ours->x, 600);
    EXPECT_EQ(ours->y, 400);
    // The picture lies in the item whose upper-left corner was reported.
    EXPECT_GE(drawn->left, 600);
    EXPECT_LT(drawn->left, 600 + 100);
    EXPECT_GE(drawn->top, 400);
    EXPECT_LT(drawn->top, 400 + 50);
}

// Plasma on its first start stores no positions and, without a screen reader, tells nothing:
// the shortcut is where Plasma's own arrangement puts it.
TEST_F(DesktopSessionTest, PredictsTheShortcutWherePlasmaArrangesItByItself)
{
    m_home.Environment().Set("XDG_CURRENT_DESKTOP", "KDE");
    m_home.Environment().Unset("LC_ALL");
    m_home.Environment().Unset("LC_COLLATE");
    m_home.Environment().Unset("LC_MESSAGES");
    m_home.Environment().Set("LANG", "en_US.UTF-8");
    m_home.Dir().Write("home/.config/plasma-org.kde.plasma.desktop-appletsrc",
                       ReadFile(fs::path(KORVALIN_SOURCE_DIR) /
                                "tests/desktop/fixtures/plasma-first-run-appletsrc"));
    auto services = desktop::CreateDesktopServices(u"");
    services->CreateShortcutFile(u"/bin/true", u"Korvalin", u"Korvalin 游戏");
    // Under en_US: "a.txt", "Korvalin 游戏", "Zeta.txt" (under C the shortcut would come first).
    m_home.Dir().Write("home/Bureau/Zeta.txt", "");
    m_home.Dir().Write("home/Bureau/a.txt", "");
    ASSERT_TRUE(fs::exists(m_home.Desktop() / "a.txt"));

    // Plasma's lines are 17 pixels high in the 10-point DejaVu Sans that stands in for the
    // missing Noto Sans (this Qt would say 15).
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableVirtualGeometry();
    const desktop::ScreenRect work{area.x(), area.y(), area.width(), area.height()};
    const auto cell = desktop::PlasmaGridCell({}, 17, work);
    ASSERT_TRUE(cell);
    const auto placed = desktop::PlacePlasmaEntries(
        {{"a", "a", false}, {"shortcut", "shortcut", false}}, *cell, work,
        {{screen->geometry().x(), screen->geometry().y(), screen->geometry().width(),
          screen->geometry().height()}});
    ASSERT_EQ(placed.size(), 2u);

    auto icons = services->DesktopIcons();
    auto ours = std::find_if(icons.begin(), icons.end(), [](const desktop::DesktopIcon& i) {
        return i.label == u"Korvalin 游戏";
    });
    ASSERT_NE(ours, icons.end()) << icons.size() << " icons";
    EXPECT_EQ(ours->x, placed[1].x);
    EXPECT_EQ(ours->y, placed[1].y);

    // Anywhere but Plasma nothing is predicted.
    m_home.Environment().Set("XDG_CURRENT_DESKTOP", "XFCE");
    EXPECT_TRUE(services->DesktopIcons().empty());
}

TEST_F(DesktopSessionTest, TogglesTheWindowManagersShowingDesktop)
{
    QWindow window;
    window.resize(200, 150);
    window.show();
    ASSERT_TRUE(WaitFor([&] {
        QCoreApplication::processEvents();
        return window.isExposed();
    }));
    XConnection x;
    auto before = x.ShowingDesktop();
    auto services = desktop::CreateDesktopServices(u"");

    ASSERT_EQ(services->ToggleDesktop(), desktop::DesktopToggle::Toggled);
    EXPECT_TRUE(WaitFor([&] { return x.ShowingDesktop() == !before; }));
    EXPECT_TRUE(WaitFor([&] {
        QCoreApplication::processEvents();
        return !window.isExposed();
    })) << "the other windows stay in the way";

    ASSERT_EQ(services->ToggleDesktop(), desktop::DesktopToggle::Toggled);
    EXPECT_TRUE(WaitFor([&] { return x.ShowingDesktop() == before; }));
    EXPECT_TRUE(WaitFor([&] {
        QCoreApplication::processEvents();
        return window.isExposed();
    })) << "the windows do not come back";
}

TEST_F(DesktopSessionTest, OpensAnAddressWithTheDesktopsOpener)
{
    auto record = m_home.Root() / "opened";
    auto opener = m_home.Dir().Write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" +
                                                         record.string() + ".partial' && mv '" +
                                                         record.string() + ".partial' '" +
                                                         record.string() + "'\n");
    fs::permissions(opener, fs::perms::owner_all);
    m_home.Environment().Set("PATH", opener.parent_path().string() + ":" + std::getenv("PATH"));

    auto address =
        u"http://127.0.0.1:18631/publish/hot_update/url_redirect/jump7.html?type=1&ver=42";
    desktop::CreateDesktopServices(u"")->OpenAddress(address);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(record); }));
    EXPECT_EQ(ReadFile(record), codepage::ToUtf8(address) + "\n");
}

} // namespace
