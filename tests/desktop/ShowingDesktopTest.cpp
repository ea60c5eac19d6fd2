#include "platform/desktop/ShowingDesktop.h"

#include "PrivateXServer.h"
#include "platform/desktop/XServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/Wait.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <xcb/xcb.h>

namespace {

using desktop::DesktopToggle;

// The test's own connection to the private server, playing the part of a window manager as far
// as each test needs.
class ShowingDesktopTest : public testing::Test
{
protected:
    ShowingDesktopTest()
    {
        m_environment.Set("DISPLAY", m_server.Display());
        m_c = xcb_connect(m_server.Display().c_str(), nullptr);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        m_showing = Atom("_NET_SHOWING_DESKTOP");
        m_supported = Atom("_NET_SUPPORTED");
        m_check = Atom("_NET_SUPPORTING_WM_CHECK");
    }
    ~ShowingDesktopTest() override { xcb_disconnect(m_c); }

    xcb_atom_t Atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        auto atom = reply->atom;
        std::free(reply);
        return atom;
    }
    void SetProperty(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, std::uint32_t value)
    {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, property, type, 32, 1, &value);
        Sync();
    }
    void Sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }
    xcb_window_t NewWindow()
    {
        auto w = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, m_root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        return w;
    }
    // What a window manager offering the mode puts on the root window; it also takes the
    // root's redirection, as window managers do, so that requests reach it.
    void BecomeWindowManager()
    {
        auto check = NewWindow();
        SetProperty(check, m_check, XCB_ATOM_WINDOW, check);
        SetProperty(m_root, m_check, XCB_ATOM_WINDOW, check);
        SetProperty(m_root, m_supported, XCB_ATOM_ATOM, m_showing);
        std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        Sync();
    }
    // The value of the next request to change the mode that reaches the window manager.
    std::optional<std::uint32_t> NextRequest()
    {
        std::optional<std::uint32_t> value;
        WaitFor([&] {
            while (auto* event = xcb_poll_for_event(m_c)) {
                auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE &&
                    message->type == m_showing && message->window == m_root)
                    value = message->data.data32[0];
                std::free(event);
            }
            return value.has_value();
        });
        return value;
    }

    PrivateXServer m_server;
    ScopedEnvironment m_environment;
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_showing = 0, m_supported = 0, m_check = 0;
};

TEST_F(ShowingDesktopTest, AsksTheWindowManagerToEnterAndLeaveTheMode)
{
    BecomeWindowManager();
    ASSERT_EQ(desktop::ToggleShowingDesktop(), DesktopToggle::Toggled);
    EXPECT_EQ(NextRequest(), 1u);
    SetProperty(m_root, m_showing, XCB_ATOM_CARDINAL, 1);
    ASSERT_EQ(desktop::ToggleShowingDesktop(), DesktopToggle::Toggled);
    EXPECT_EQ(NextRequest(), 0u);
}

TEST_F(ShowingDesktopTest, IsNotOfferedWithoutAWindowManager)
{
    EXPECT_EQ(desktop::ToggleShowingDesktop(), DesktopToggle::NotOffered);
}

// As fluxbox: a window manager that names other hints, not this one.
TEST_F(ShowingDesktopTest, IsNotOfferedByAWindowManagerWithoutTheMode)
{
    BecomeWindowManager();
    SetProperty(m_root, m_supported, XCB_ATOM_ATOM, Atom("_NET_WM_NAME"));
    EXPECT_EQ(desktop::ToggleShowingDesktop(), DesktopToggle::NotOffered);
}

TEST_F(ShowingDesktopTest, IsNotOfferedOnceTheWindowManagerHasGone)
{
    // Its properties stay on the root window, its check window does not.
    auto check = NewWindow();
    SetProperty(m_root, m_check, XCB_ATOM_WINDOW, check);
    SetProperty(m_root, m_supported, XCB_ATOM_ATOM, m_showing);
    xcb_destroy_window(m_c, check);
    Sync();
    EXPECT_EQ(desktop::ToggleShowingDesktop(), DesktopToggle::NotOffered);
}

TEST_F(ShowingDesktopTest, FailsWithoutADisplayServer)
{
    m_environment.Set("DISPLAY", ":65000");
    EXPECT_EQ(desktop::ToggleShowingDesktop(), DesktopToggle::Failed);
}

} // namespace

namespace {

TEST(XServerReachable, AnswersForARunningServerOnly)
{
    PrivateXServer server;
    EXPECT_TRUE(desktop::XServerReachable(server.Display()));
    EXPECT_FALSE(desktop::XServerReachable(":65000"));
    EXPECT_FALSE(desktop::XServerReachable("not a display"));
}

} // namespace
