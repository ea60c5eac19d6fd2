/*
 * Checks how QtMessageAdapter turns Qt events into Windows-style message records, offers them to
 * the installed filter and swallows or passes the event by its answer. The fixture shows a small
 * widget tree of Recorders that count what arrives, and keys and clicks go in through the top
 * window's handle, so they pass through the adapter on their way to a widget. The adapter is
 * shared by the whole application, so each test installs its filter and TearDown replaces it with
 * an empty one. The parameterized tests at the end call the static conversions directly and need
 * no window.
 */
#include "window_common/QtMessageAdapter.h"

#include "support/CaseName.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace message_filter;
using KeyRouting = QtMessageAdapter::KeyRouting;

class ApplicationEnvironment : public testing::Environment
{
public:
    void SetUp() override { m_application = std::make_unique<QApplication>(m_argc, m_argv); }
    void TearDown() override { m_application.reset(); }

private:
    // QApplication keeps a reference to argc and goes on using argv, so both are members that live
    // as long as it does. They are declared before m_application and therefore destroyed after it.
    int m_argc = 1;
    char m_arg0[32] = "message_adapter_test";
    char* m_argv[2] = {m_arg0, nullptr};
    std::unique_ptr<QApplication> m_application;
};

// Runs during static initialization, so the environment is registered before the tests start;
// googletest then owns and deletes it. One QApplication serves all tests and is destroyed only
// after the last fixture's widgets are gone.
[[maybe_unused]] testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

// A widget that notes the input that reaches it.
class Recorder : public QWidget
{
public:
    explicit Recorder(QWidget* parent = nullptr) : QWidget(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
    }

    // Key 0 matches any key or button, and is also what a context menu is stored with. For mouse
    // events the second argument is the button, as in Count(QEvent::MouseButtonPress,
    // Qt::RightButton).
    int Count(QEvent::Type type, int key = 0) const
    {
        int count = 0;
        for (const auto& [seenType, seenKey] : m_seen)
            count += seenType == type && (key == 0 || seenKey == key);
        return count;
    }

protected:
    // Notes the event before the base class handles it, so it counts even if the widget then
    // ignores it. Qt offers ignored keys and context menus to the parent widget, so one event can
    // be counted by a child and by m_top too.
    bool event(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            m_seen.emplace_back(event->type(), static_cast<QKeyEvent*>(event)->key());
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            m_seen.emplace_back(event->type(), static_cast<QMouseEvent*>(event)->button());
            break;
        case QEvent::ContextMenu:
            m_seen.emplace_back(event->type(), 0);
            break;
        default:
            break;
        }
        return QWidget::event(event);
    }

private:
    std::vector<std::pair<QEvent::Type, int>> m_seen;
};

// A window with a title-bar stand-in and a browser stand-in whose page widget fills part of it,
// as the engine's render widget sits inside the browser view.
class MessageAdapterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_top.setGeometry(100, 100, 400, 300);
        m_titleBar->setGeometry(0, 0, 400, 40);
        m_browser->setGeometry(0, 40, 400, 260);
        m_page->setGeometry(10, 10, 200, 200);
        m_top.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_top));
        // Keyboard focus follows the active window, and Type asserts that its widget really has
        // the focus.
        QApplication::setActiveWindow(&m_top);
    }

    // The installed lambdas hold this fixture's pointer, so they must leave the shared adapter
    // before the fixture is destroyed.
    void TearDown() override { Adapter().InstallMessageFilter({}, {}); }

    static QtMessageAdapter& Adapter() { return QtMessageAdapter::ForApplication(); }

    // True for descendants of the browser widget only. The browser itself is excluded, and an
    // object that is not a widget, such as a QWindow, fails the cast and counts as outside.
    bool InsideBrowser(QObject* object) const
    {
        auto* widget = qobject_cast<QWidget*>(object);
        return widget && widget != m_browser && m_browser->isAncestorOf(widget);
    }

    // Each message is stored before the decision, so m_seen also holds those that pass. Routing is
    // left at its default, under which no key is marked as routed.
    void InstallLauncherFilter()
    {
        Adapter().InstallMessageFilter(
            [this](const Message& message) {
                m_seen.push_back(message);
                return LauncherAEMessage(message).handled;
            },
            [this](QObject* object) { return InsideBrowser(object); });
    }

    // Differs from the launcher's filter in two ways: GameAEMessage also weighs the window state
    // in m_window and may ask for a refresh, which is only counted here, and
    // KeyRouting::IntoBrowser lets key presses aimed at the page be marked as routed.
    void InstallGameFilter()
    {
        Adapter().InstallMessageFilter(
            [this](const Message& message) {
                m_seen.push_back(message);
                const auto decision = GameAEMessage(message, m_window);
                if (decision.action == GameAction::RefreshGame)
                    ++m_refreshes;
                return decision.handled;
            },
            [this](QObject* object) { return InsideBrowser(object); }, KeyRouting::IntoBrowser);
    }

    // Types a key the way the window system delivers it: to the window, then to the focus.
    void Type(QWidget* focus, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        focus->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), focus);
        // A click gives the filter a press and a release. A modifier adds a press before and a
        // release after, so Ctrl+A makes four messages where plain A makes two.
        QTest::keyClick(m_top.windowHandle(), key, modifiers);
    }

    QPoint InWindow(QWidget* widget, QPoint local) const { return widget->mapTo(&m_top, local); }

    // Must come before the three pointers below, whose initializers name it as parent. As Qt
    // children they are deleted along with it, so the fixture never deletes them itself.
    Recorder m_top;
    Recorder* m_titleBar = new Recorder(&m_top);
    Recorder* m_browser = new Recorder(&m_top);
    Recorder* m_page = new Recorder(m_browser);
    GameWindowState m_window{true, true, false, true};
    std::vector<Message> m_seen;
    int m_refreshes = 0;
};

TEST_F(MessageAdapterTest, LauncherSwallowsCtrlNOverThePage)
{
    InstallLauncherFilter();
    Type(m_page, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(m_page->Count(QEvent::KeyPress, Qt::Key_N), 0);
    // A press the page ignored would climb to the top window, so zero here shows that it was
    // stopped altogether. The release still gets through, as only the press is swallowed.
    EXPECT_EQ(m_top.Count(QEvent::KeyPress, Qt::Key_N), 0);
    EXPECT_EQ(m_page->Count(QEvent::KeyRelease, Qt::Key_N), 1);
}

TEST_F(MessageAdapterTest, LauncherLetsPlainNThrough)
{
    InstallLauncherFilter();
    Type(m_page, Qt::Key_N);
    EXPECT_EQ(m_page->Count(QEvent::KeyPress, Qt::Key_N), 1);
}

TEST_F(MessageAdapterTest, GameSwallowsCtrlNOutsideThePage)
{
    InstallGameFilter();
    Type(m_titleBar, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(m_titleBar->Count(QEvent::KeyPress, Qt::Key_N), 0);
    EXPECT_EQ(m_top.Count(QEvent::KeyPress, Qt::Key_N), 0);
}

// Expects exactly one press: neither swallowed nor delivered a second time by the routing. Ctrl+N
// and F5 reach the page here, although the same filter swallows both when the title bar has the
// focus.
TEST_F(MessageAdapterTest, GameRoutesKeysIntoThePageOnce)
{
    InstallGameFilter();
    for (const Qt::Key key : {Qt::Key_N, Qt::Key_A, Qt::Key_Return, Qt::Key_F5}) {
        SCOPED_TRACE(key);
        Type(m_page, key, key == Qt::Key_N ? Qt::ControlModifier : Qt::NoModifier);
        EXPECT_EQ(m_page->Count(QEvent::KeyPress, key), 1);
    }
}

// Each F5 click also produces a release message, yet the counter rises by one, so only the press
// refreshes. It does so wherever the focus is, while the press itself is kept from the title bar.
TEST_F(MessageAdapterTest, F5RefreshesOncePerPress)
{
    InstallGameFilter();
    Type(m_page, Qt::Key_F5);
    EXPECT_EQ(m_refreshes, 1);
    Type(m_page, Qt::Key_F5);
    EXPECT_EQ(m_refreshes, 2);
    Type(m_titleBar, Qt::Key_F5);
    EXPECT_EQ(m_refreshes, 3);
    EXPECT_EQ(m_titleBar->Count(QEvent::KeyPress, Qt::Key_F5), 0);
}

// A modal box keeps its keys: nothing reaches the filter until it closes.
TEST_F(MessageAdapterTest, FiltersAreQuietWhileAModalBoxIsOpen)
{
    InstallGameFilter();
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("?"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No, &m_top);
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    for (const Qt::Key key : {Qt::Key_F5, Qt::Key_F9}) {
        SCOPED_TRACE(key);
        QTest::keyClick(box.windowHandle(), key);
    }
    QTest::mouseClick(box.windowHandle(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_TRUE(m_seen.empty());
    EXPECT_EQ(m_refreshes, 0);

    box.hide();
    // The box had taken over as the active window; m_top has to be active again before Type can
    // put the focus on the title bar.
    QApplication::setActiveWindow(&m_top);
    Type(m_titleBar, Qt::Key_F5);
    EXPECT_EQ(m_refreshes, 1) << "the filter is back once the box has closed";
}

TEST_F(MessageAdapterTest, KeyReleasePassesWithItsTransitionBit)
{
    InstallGameFilter();
    Type(m_titleBar, Qt::Key_F5);
    EXPECT_EQ(m_titleBar->Count(QEvent::KeyRelease, Qt::Key_F5), 1);
    // F5 without a modifier makes two messages: the press with bit 31 clear and the release with
    // it set, as Windows marks a key going up.
    ASSERT_EQ(m_seen.size(), 2u);
    EXPECT_EQ(m_seen[0].message, WM_KEYDOWN);
    EXPECT_FALSE(m_seen[0].lParamBit31);
    EXPECT_EQ(m_seen[1].message, WM_KEYUP);
    EXPECT_EQ(m_seen[1].wParam, VK_F5);
    EXPECT_TRUE(m_seen[1].lParamBit31);
}

TEST_F(MessageAdapterTest, RecordsTargetAndRouting)
{
    InstallGameFilter();
    Type(m_page, Qt::Key_A);
    Type(m_titleBar, Qt::Key_A, Qt::ControlModifier);
    // Entries 0 and 1 are A down and up on the page. Entries 2 to 5 come from the title bar: Ctrl
    // down, A down, A up, Ctrl up.
    ASSERT_EQ(m_seen.size(), 6u); // with the Ctrl key's own press and release
    EXPECT_TRUE(m_seen[0].targetInsideBrowser);
    EXPECT_TRUE(m_seen[0].routed);
    EXPECT_FALSE(m_seen[0].ctrlDown);
    EXPECT_TRUE(m_seen[1].targetInsideBrowser);
    EXPECT_FALSE(m_seen[1].routed); // a release is never routed
    EXPECT_EQ(m_seen[2].wParam, VK_CONTROL);
    EXPECT_EQ(m_seen[3].wParam, 0x41u);
    EXPECT_TRUE(m_seen[3].ctrlDown);
    EXPECT_FALSE(m_seen[3].targetInsideBrowser);
    EXPECT_FALSE(m_seen[3].routed);
}

TEST_F(MessageAdapterTest, LauncherDoesNotRoute)
{
    InstallLauncherFilter();
    Type(m_page, Qt::Key_A);
    ASSERT_FALSE(m_seen.empty());
    EXPECT_TRUE(m_seen[0].targetInsideBrowser);
    EXPECT_FALSE(m_seen[0].routed);
}

// QApplication::sendEvent marks an event as not spontaneous, and such events must bypass the
// filter. Otherwise an F5 that the page left unhandled and that is sent on to the parent would
// refresh a second time.
TEST_F(MessageAdapterTest, EventsTheProgramSendsPassUntouched)
{
    InstallGameFilter();
    // As the engine hands a key the page left unhandled to the browser's parent.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QApplication::sendEvent(&m_top, &press);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5),
                           m_page->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(m_page, &menu);
    EXPECT_TRUE(m_seen.empty());
    EXPECT_EQ(m_refreshes, 0);
    EXPECT_EQ(m_page->Count(QEvent::ContextMenu), 1);
}

// Each typed A makes two messages, a press and a release. The first filter counts 2 and lets them
// pass; the second counts 2 and swallows, so the page still has one press. With an empty filter
// the sum stays 4 and the page's count goes to 2.
TEST_F(MessageAdapterTest, SwappingTheFilterReplacesTheOldOne)
{
    int first = 0, second = 0;
    const auto inside = [this](QObject* object) { return InsideBrowser(object); };
    Adapter().InstallMessageFilter([&](const Message&) { return ++first, false; }, inside);
    Type(m_page, Qt::Key_A);
    EXPECT_EQ(first, 2);
    Adapter().InstallMessageFilter([&](const Message&) { return ++second, true; }, inside);
    Type(m_page, Qt::Key_A);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(m_page->Count(QEvent::KeyPress, Qt::Key_A), 1);
    Adapter().InstallMessageFilter({}, inside);
    Type(m_page, Qt::Key_A);
    EXPECT_EQ(first + second, 4);
    EXPECT_EQ(m_page->Count(QEvent::KeyPress, Qt::Key_A), 2);
}

// The swap happens while the old filter is still executing. Its answer still decides the event in
// hand, so the press is swallowed, and the next event, the release, goes to the new filter.
TEST_F(MessageAdapterTest, AFilterMayInstallAnotherWhileItRuns)
{
    int later = 0;
    Adapter().InstallMessageFilter(
        [&](const Message&) {
            Adapter().InstallMessageFilter([&](const Message&) { return ++later, false; }, {});
            return true;
        },
        {});
    Type(m_page, Qt::Key_A);
    EXPECT_EQ(m_page->Count(QEvent::KeyPress, Qt::Key_A), 0);
    EXPECT_EQ(later, 1); // the release
}

enum class Place
{
    Page,
    Browser,
    TitleBar,
};

struct RightButtonCase
{
    const char* name;
    bool gameFilter;
    Place place;
    bool swallowed;

    friend void PrintTo(const RightButtonCase& c, std::ostream* os) { *os << c.name; }
};

// Runs the same right-button checks under either filter; SetUp first builds the window, then
// installs the filter the case asks for. WithParamInterface is used because the base fixture
// already derives from testing::Test, which TestWithParam would bring in a second time.
class RightButtonTest : public MessageAdapterTest,
                        public testing::WithParamInterface<RightButtonCase>
{
protected:
    void SetUp() override
    {
        MessageAdapterTest::SetUp();
        if (GetParam().gameFilter)
            InstallGameFilter();
        else
            InstallLauncherFilter();
    }

    Recorder* Target() const
    {
        switch (GetParam().place) {
        case Place::Page:
            return m_page;
        case Place::Browser:
            return m_browser;
        case Place::TitleBar:
            return m_titleBar;
        }
        // A Place without a case above would end here, and the tests dereference the result, so a
        // new value needs its own case.
        return nullptr;
    }

    // A point of the target that no child of it covers.
    QPoint Spot() const
    {
        // In browser coordinates the page spans 10 to 209 both ways, so (300, 200) lies on the
        // bare browser, still within its 400 by 260. The page and the title bar have no children,
        // so a point near their corner will do.
        return GetParam().place == Place::Browser ? QPoint(300, 200) : QPoint(5, 5);
    }
    // How many times the event should arrive at the target, and for context menus at m_top as
    // well.
    int Reached() const { return GetParam().swallowed ? 0 : 1; }
};

TEST_P(RightButtonTest, PressAndItsContextMenu)
{
    // Qt derives the context menu event from the right press or the release, depending on the
    // platform, so both are sent and a single menu is expected.
    QTest::mousePress(m_top.windowHandle(), Qt::RightButton, {}, InWindow(Target(), Spot()));
    QTest::mouseRelease(m_top.windowHandle(), Qt::RightButton, {}, InWindow(Target(), Spot()));
    EXPECT_EQ(Target()->Count(QEvent::MouseButtonPress, Qt::RightButton), Reached());
    // A menu that passes is ignored by the Recorder and climbs to m_top, so the top window expects
    // the same count as the target.
    EXPECT_EQ(Target()->Count(QEvent::ContextMenu), Reached());
    // Nothing climbs to the parents of a swallowed event.
    EXPECT_EQ(m_top.Count(QEvent::ContextMenu), Reached());
}

// The double click also brings ordinary presses with it, which are not counted here.
TEST_P(RightButtonTest, DoubleClick)
{
    QTest::mouseDClick(m_top.windowHandle(), Qt::RightButton, {}, InWindow(Target(), Spot()));
    EXPECT_EQ(Target()->Count(QEvent::MouseButtonDblClick, Qt::RightButton), Reached());
}

TEST_P(RightButtonTest, ContextMenuKey)
{
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, Spot(), Target()->mapToGlobal(Spot()));
    // Delivered as the window system's own, as QTest delivers its key events to a widget.
    QSpontaneKeyEvent::setSpontaneous(&menu);
    // Calls notify directly because sendEvent would clear the spontaneous mark just set, and the
    // adapter would then let the event pass unseen.
    QApplication::instance()->notify(Target(), &menu);
    EXPECT_EQ(Target()->Count(QEvent::ContextMenu), Reached());
}

// Expects 1 whatever the case says, even over the page where right clicks are swallowed.
TEST_P(RightButtonTest, LeftButtonAlwaysPasses)
{
    QTest::mouseClick(m_top.windowHandle(), Qt::LeftButton, {}, InWindow(Target(), Spot()));
    EXPECT_EQ(Target()->Count(QEvent::MouseButtonPress, Qt::LeftButton), 1);
}

// Both filters give the same outcome: only the page swallows. The browser's own bare area passes
// because InsideBrowser leaves out the browser widget itself.
const RightButtonCase kRightButtonCases[] = {
    {"LauncherOverThePage", false, Place::Page, true},
    {"LauncherOverTheBrowserItself", false, Place::Browser, false},
    {"LauncherOverTheTitleBar", false, Place::TitleBar, false},
    {"GameOverThePage", true, Place::Page, true},
    {"GameOverTheBrowserItself", true, Place::Browser, false},
    {"GameOverTheTitleBar", true, Place::TitleBar, false},
};

INSTANTIATE_TEST_SUITE_P(Places, RightButtonTest, testing::ValuesIn(kRightButtonCases), CaseName());

struct VirtualKeyCase
{
    const char* name;
    int qtKey;
    std::uint32_t virtualKey;

    friend void PrintTo(const VirtualKeyCase& c, std::ostream* os) { *os << c.name; }
};

class VirtualKeyTest : public testing::TestWithParam<VirtualKeyCase>
{
};

TEST_P(VirtualKeyTest, Maps)
{
    EXPECT_EQ(QtMessageAdapter::VirtualKey(GetParam().qtKey), GetParam().virtualKey);
}

// Function keys run on without gaps, so F24 is 0x70 + 23 = 0x87. Letters and digits have their
// ASCII codes, and both Enter keys share VK_RETURN. A key outside the mapping gives 0; that
// includes Space and Up, although Windows has codes for them.
const VirtualKeyCase kVirtualKeyCases[] = {
    {"F5", Qt::Key_F5, VK_F5},
    {"F9", Qt::Key_F9, VK_F9},
    {"F1", Qt::Key_F1, 0x70},
    {"F24", Qt::Key_F24, 0x87},
    {"Return", Qt::Key_Return, VK_RETURN},
    {"KeypadEnter", Qt::Key_Enter, VK_RETURN},
    {"Escape", Qt::Key_Escape, VK_ESCAPE},
    {"Backspace", Qt::Key_Backspace, VK_BACK},
    {"Left", Qt::Key_Left, VK_LEFT},
    {"Right", Qt::Key_Right, VK_RIGHT},
    {"Control", Qt::Key_Control, VK_CONTROL},
    {"N", Qt::Key_N, VK_N},
    {"A", Qt::Key_A, 0x41},
    {"Z", Qt::Key_Z, 0x5A},
    {"Digit0", Qt::Key_0, 0x30},
    {"Digit9", Qt::Key_9, 0x39},
    {"Space", Qt::Key_Space, 0},
    {"Up", Qt::Key_Up, 0},
    {"Unknown", Qt::Key_unknown, 0},
};

INSTANTIATE_TEST_SUITE_P(Keys, VirtualKeyTest, testing::ValuesIn(kVirtualKeyCases), CaseName());

struct EventCase
{
    const char* name;
    // Held through the base class so that one table can mix key, mouse and menu events, and shared
    // so that a case can be copied when googletest takes over the parameters.
    std::shared_ptr<QEvent> event;
    std::optional<Message> expected; // where and whether routed stay false here

    friend void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }
};

template <typename Event, typename... Args> std::shared_ptr<QEvent> Make(Args&&... args)
{
    return std::make_shared<Event>(std::forward<Args>(args)...);
}

// The button is passed both as the one that changed and as the set held down. The position is
// arbitrary.
std::shared_ptr<QEvent> Mouse(QEvent::Type type, Qt::MouseButton button)
{
    return Make<QMouseEvent>(type, QPointF(1, 1), QPointF(1, 1), button, button, Qt::NoModifier);
}

std::shared_ptr<QEvent> Key(QEvent::Type type, int key, Qt::KeyboardModifiers mods = {},
                            bool repeat = false)
{
    return Make<QKeyEvent>(type, key, mods, QString(), repeat);
}

// The last two fields, target and routing, are always false here: MessageFor is given only the
// event and not the widget it is meant for.
Message Record(std::uint32_t number, std::uint32_t wParam = 0, bool bit31 = false,
               bool ctrl = false)
{
    return {number, wParam, bit31, ctrl, false, false};
}

class MessageForTest : public testing::TestWithParam<EventCase>
{
};

TEST_P(MessageForTest, Records)
{
    const auto& c = GetParam();
    const auto message = QtMessageAdapter::MessageFor(*c.event);
    // Has to stop the test on a mismatch, since the comparison below would otherwise dereference
    // an empty expected value.
    ASSERT_EQ(message.has_value(), c.expected.has_value());
    if (message) {
        EXPECT_TRUE(*message == *c.expected)
            << std::hex << message->message << " " << message->wParam << " " << message->lParamBit31
            << " " << message->ctrlDown;
    }
}

// A repeated press is recorded like a first one but a repeated release is dropped, matching
// Windows, where a held key sends more key-downs and a single key-up. ShortcutOverride gives
// nothing because Qt sends it ahead of the KeyPress, and recording both would count one press
// twice. Shift leaves no trace: ShiftCtrlN expects the same record as CtrlN. Among mouse buttons
// only right presses and double clicks, inside the client area or outside it, become messages.
const EventCase kEventCases[] = {
    {"KeyPress", Key(QEvent::KeyPress, Qt::Key_F5), Record(WM_KEYDOWN, VK_F5)},
    {"CtrlN", Key(QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier),
     Record(WM_KEYDOWN, VK_N, false, true)},
    {"ShiftCtrlN", Key(QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier),
     Record(WM_KEYDOWN, VK_N, false, true)},
    {"RepeatedPress", Key(QEvent::KeyPress, Qt::Key_F5, {}, true), Record(WM_KEYDOWN, VK_F5)},
    {"KeyRelease", Key(QEvent::KeyRelease, Qt::Key_N, Qt::ControlModifier),
     Record(WM_KEYUP, VK_N, true, true)},
    {"RepeatedRelease", Key(QEvent::KeyRelease, Qt::Key_F5, {}, true), std::nullopt},
    {"ShortcutOverride", Key(QEvent::ShortcutOverride, Qt::Key_F5), std::nullopt},
    {"RightPress", Mouse(QEvent::MouseButtonPress, Qt::RightButton), Record(WM_RBUTTONDOWN)},
    {"RightDoubleClick", Mouse(QEvent::MouseButtonDblClick, Qt::RightButton),
     Record(WM_RBUTTONDBLCLK)},
    {"NonClientRightPress", Mouse(QEvent::NonClientAreaMouseButtonPress, Qt::RightButton),
     Record(WM_NCRBUTTONDOWN)},
    {"NonClientRightDoubleClick", Mouse(QEvent::NonClientAreaMouseButtonDblClick, Qt::RightButton),
     Record(WM_NCRBUTTONDBLCLK)},
    {"RightRelease", Mouse(QEvent::MouseButtonRelease, Qt::RightButton), std::nullopt},
    {"LeftPress", Mouse(QEvent::MouseButtonPress, Qt::LeftButton), std::nullopt},
    {"LeftDoubleClick", Mouse(QEvent::MouseButtonDblClick, Qt::LeftButton), std::nullopt},
    {"MiddlePress", Mouse(QEvent::MouseButtonPress, Qt::MiddleButton), std::nullopt},
    {"ContextMenuByMouse",
     Make<QContextMenuEvent>(QContextMenuEvent::Mouse, QPoint(1, 1), QPoint(1, 1)),
     Record(WM_CONTEXTMENU)},
    {"ContextMenuByKey",
     Make<QContextMenuEvent>(QContextMenuEvent::Keyboard, QPoint(1, 1), QPoint(1, 1),
                             Qt::ControlModifier),
     Record(WM_CONTEXTMENU, 0, false, true)},
    {"MouseMove", Mouse(QEvent::MouseMove, Qt::NoButton), std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Events, MessageForTest, testing::ValuesIn(kEventCases), CaseName());

} // namespace
