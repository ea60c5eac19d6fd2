#include "GameWindowFixture.h"
#include "controls/TGraphicBtn.h"
#include "platform/browser/TWebBrowser.h"

#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QStyleHints>

namespace {

const QRect kWorkArea(0, 0, 1920, 1052);
const QRect kNormal(96, 53, 1727, 946);

class WindowGeometry : public GameWindowTest
{
protected:
    void SetUp() override
    {
        GameWindowTest::SetUp();
        ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), kWorkArea)
            << "the X session's screen is 1920 x 1080 with a 28-pixel tray strip at the bottom";
    }

    ::testing::AssertionResult ShowInMode(int mode, const QRect& expected)
    {
        m_window->show();
        m_window->SetSizeMode(mode);
        // The X server too has the window there before the pointer goes to it.
        if (WaitUntil([&] {
                return m_window->geometry() == expected && m_window->isActiveWindow() &&
                       XGeometry() == expected;
            }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the window is at " << ::testing::PrintToString(m_window->geometry())
               << ", for the X server at " << ::testing::PrintToString(XGeometry());
    }

    // The panels and the browser as the window lays them out for its size.
    void ExpectLayout()
    {
        const QRect window = m_window->rect();
        EXPECT_EQ(m_window->Panel1->geometry(), QRect(2, 2, window.width() - 4, 58));
        EXPECT_EQ(m_window->Panel3->geometry(), QRect(window.width() - 4 - 422, 0, 422, 58));
        EXPECT_EQ(m_window->Image1->geometry(), QRect(0, 0, window.width() - 4 - 422, 58));
        const QRect panel2(2, 60, window.width() - 4, window.height() - 62);
        EXPECT_EQ(m_window->Panel2->geometry(), panel2);
        EXPECT_EQ(m_window->WebBrowser1->geometry(),
                  QRect(-2, -2, panel2.width() + 6, panel2.height() + 6));
    }

    // Presses the left button at a screen point and waits until the target has seen the press.
    void Press(QPoint point, QObject* target)
    {
        EventCounter presses(target, QEvent::MouseButtonPress);
        Xdo({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())});
        Xdo({QStringLiteral("mousedown"), QStringLiteral("1")});
        ASSERT_TRUE(WaitUntil([&] { return presses.count == 1; }));
    }
    void MoveTo(QPoint point)
    {
        Xdo({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())});
    }
    void Release() { Xdo({QStringLiteral("mouseup"), QStringLiteral("1")}); }

    // A press and a move that the window system's move or resize loop follows, then the release.
    void DragAndWait(QPoint start, QPoint delta, QObject* target, const QRect& expected)
    {
        Press(start, target);
        MoveTo(start + delta / 2);
        // The loop follows the motion that comes after it has begun: keep the pointer moving,
        // one pixel to and fro, until the window is there. The window hears of a move only
        // when the loop ends, so ask the X server.
        int step = 0;
        EXPECT_TRUE(WaitUntil(
            [&] {
                MoveTo(start + delta + QPoint(step++ % 2, 0));
                return Near(XGeometry(), expected);
            },
            10000))
            << "expected " << ::testing::PrintToString(expected) << ", the window is at "
            << ::testing::PrintToString(XGeometry());
        Release();
        EXPECT_TRUE(WaitUntil([&] { return m_window->geometry() == XGeometry(); }))
            << "the window believes it is at " << ::testing::PrintToString(m_window->geometry());
    }

    // The window's bounds as the X server has them.
    QRect XGeometry() const
    {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"),
                      {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                       QString::number(m_window->winId())});
        xdotool.waitForFinished();
        QHash<QString, int> values;
        for (const QString& line : QString::fromLatin1(xdotool.readAll()).split('\n')) {
            const auto parts = line.split('=');
            if (parts.size() == 2)
                values[parts[0]] = parts[1].toInt();
        }
        return {values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
    }

    // A press, a move and a release that the window leaves alone.
    void DragInVain(QPoint start, QPoint delta, QObject* target)
    {
        const QRect before = m_window->geometry();
        Press(start, target);
        MoveTo(start + delta);
        EventCounter releases(target, QEvent::MouseButtonRelease);
        Release();
        // Without a move loop of the window system, the release comes back to the window.
        ASSERT_TRUE(WaitUntil([&] { return releases.count == 1; }));
        EXPECT_EQ(XGeometry(), before);
        EXPECT_EQ(m_window->geometry(), before);
    }

    // The window system follows the pointer from where it took the press over.
    static bool Near(const QRect& a, const QRect& b)
    {
        constexpr int kSlack = 12;
        return std::abs(a.left() - b.left()) <= kSlack && std::abs(a.top() - b.top()) <= kSlack &&
               std::abs(a.width() - b.width()) <= kSlack &&
               std::abs(a.height() - b.height()) <= kSlack;
    }
};

TEST_F(WindowGeometry, ConstructionAndTheThreeSizeModesPlaceTheWindow)
{
    EXPECT_EQ(m_window->size(), QSize(1727, 946)) << "90 per cent of the work area, truncated";
    EXPECT_EQ(m_window->WorkWidth(), 1920);
    EXPECT_EQ(m_window->WorkHeight(), 1052);
    EXPECT_FALSE(m_window->FullWorkArea());
    ExpectLayout();

    struct Step
    {
        const char* name;
        int mode;
        QRect bounds;
        bool fullWorkArea;
    };
    const Step steps[] = {
        {"Normal", 0, kNormal, false},
        {"WholeWorkArea", 1, kWorkArea, true},
        {"ToggleBackToNormal", 2, kNormal, false},
        {"ToggleToWholeWorkArea", 2, kWorkArea, true},
        {"UnknownModeKeepsTheBounds", 7, kWorkArea, true},
        {"NormalAgain", 0, kNormal, false},
        {"UnknownModeInNormal", -1, kNormal, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(ShowInMode(step.mode, step.bounds));
        EXPECT_EQ(m_window->FullWorkArea(), step.fullWorkArea);
        ExpectLayout();
    }
}

TEST_F(WindowGeometry, TheMarginResizesAndItsTopRowMoves)
{
    struct Case
    {
        const char* name;
        QPoint start; // relative to the window's top-left corner; W and H are added below
        bool fromRight, fromBottom;
        QPoint delta;
        QMargins change; // left, top, right, bottom edges' movement
    };
    const Case cases[] = {
        {"BottomRightCorner", {1, 1}, true, true, {-100, -80}, {0, 0, -100, -80}},
        {"RightEdge", {1, 400}, true, false, {-100, 0}, {0, 0, -100, 0}},
        {"BottomEdge", {600, 1}, false, true, {0, -80}, {0, 0, 0, -80}},
        {"LeftEdge", {0, 400}, false, false, {100, 0}, {100, 0, 0, 0}},
        {"SecondRowResizesUpward", {600, 1}, false, false, {0, 80}, {0, 80, 0, 0}},
        {"TopLeftCorner", {1, 1}, false, false, {100, 80}, {100, 80, 0, 0}},
        {"BottomLeftCorner", {1, 1}, false, true, {100, -80}, {100, 0, 0, -80}},
        {"TopRightCorner", {1, 0}, true, false, {-100, 80}, {0, 80, -100, 0}},
        {"TopRowMoves", {600, 0}, false, false, {100, 80}, {100, 80, 100, 80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ShowInMode(0, kNormal));
        const QRect g = m_window->geometry();
        const QPoint start(c.fromRight ? g.right() + 1 - c.start.x() : g.left() + c.start.x(),
                           c.fromBottom ? g.bottom() + 1 - c.start.y() : g.top() + c.start.y());
        const QRect expected(QPoint(g.left() + c.change.left(), g.top() + c.change.top()),
                             QPoint(g.right() + c.change.right(), g.bottom() + c.change.bottom()));
        DragAndWait(start, c.delta, m_window.get(), expected);
    }
}

TEST_F(WindowGeometry, TheTitleBarPicturesDragTheWindowExceptOverTheWholeWorkArea)
{
    struct Case
    {
        const char* name;
        QWidget* target;
        QPoint point;
    };
    const Case cases[] = {
        {"Image1", m_window->Image1, {400, 30}},
        {"Image2", m_window->Image2, {20, 45}},
        {"Label1", m_window->Label1, {3, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ShowInMode(0, kNormal));
        DragAndWait(ScreenPoint(*c.target, c.point), {-60, 50}, c.target,
                    kNormal.translated(-60, 50));
        ASSERT_TRUE(ShowInMode(1, kWorkArea));
        DragInVain(ScreenPoint(*c.target, c.point), {-60, 50}, c.target);
    }
    // The logo does not drag, nor does the margin over the whole work area.
    ASSERT_TRUE(ShowInMode(0, kNormal));
    DragInVain(ScreenPoint(*m_window->Image3, {60, 25}), {-60, 50}, m_window->Image3);
    ASSERT_TRUE(ShowInMode(1, kWorkArea));
    DragInVain(QPoint(600, 0), {0, 80}, m_window.get());
}

// xdotool click on the title bar: a press and a release with no time between is a click, and
// the pointer going on afterwards leaves the window where it was.
TEST_F(WindowGeometry, ATapOnTheTitleBarStartsNoMove)
{
    ASSERT_TRUE(ShowInMode(0, kNormal));
    QPoint pointer = ScreenPoint(*m_window->Image1, {400, 30});
    EventCounter presses(m_window->Image1, QEvent::MouseButtonPress);
    MoveTo(pointer);
    Xdo({QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(WaitUntil([&] { return presses.count == 1; }));
    for (int i = 0; i < 10; ++i)
        MoveTo(pointer += QPoint(-8, 1));
    // A move loop left running would take this click for its end, and the title bar would not
    // see it.
    Xdo({QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(WaitUntil([&] { return presses.count >= 2; }))
        << "the second click did not reach the title bar";
    EXPECT_EQ(XGeometry(), kNormal) << "the window went with the pointer";
    EXPECT_EQ(m_window->geometry(), kNormal);
}

TEST_F(WindowGeometry, DoubleClicksOnTheTitleBarToggleTheSizeMode)
{
    // The second press is sent once the first release has been seen, by an xdotool that takes
    // its time to start on a busy machine: the presses may lie further apart than a person's.
    QStyleHints* hints = QGuiApplication::styleHints();
    const int interval = hints->mouseDoubleClickInterval();
    hints->setMouseDoubleClickInterval(5000);
    const auto restore = qScopeGuard([&] { hints->setMouseDoubleClickInterval(interval); });
    ASSERT_TRUE(ShowInMode(0, kNormal));
    const MouseLog log({{m_window->Image1, "Image1"},
                        {m_window->Image2, "Image2"},
                        {m_window->Label1, "Label1"},
                        {m_window->Panel1, "Panel1"},
                        {m_window.get(), "the window"}});
    for (QWidget* target :
         {static_cast<QWidget*>(m_window->Image1), static_cast<QWidget*>(m_window->Image2),
          static_cast<QWidget*>(m_window->Label1)}) {
        SCOPED_TRACE(target == m_window->Image1   ? "Image1"
                     : target == m_window->Image2 ? "Image2"
                                                  : "Label1");
        for (const QRect& expected : {kWorkArea, kNormal}) {
            // A person's double click: each press held for a moment, as the move loop that a
            // press starts takes its time to begin and end.
            EventCounter doubleClicks(target, QEvent::MouseButtonDblClick);
            EventCounter releases(target, QEvent::MouseButtonRelease);
            Press(ScreenPoint(*target, {5, 8}), target);
            Release();
            ASSERT_TRUE(WaitUntil([&] { return releases.count == 1; })) << log.Text();
            Xdo({QStringLiteral("mousedown"), QStringLiteral("1")});
            ASSERT_TRUE(WaitUntil([&] { return doubleClicks.count == 1; })) << log.Text();
            Release();
            // The next press comes once the X server has the window where the program put it,
            // as a person's would: the window does not move under a pointer about to press.
            EXPECT_TRUE(WaitUntil([&] {
                return m_window->geometry() == expected && XGeometry() == expected;
            })) << "the window is at "
                << ::testing::PrintToString(m_window->geometry()) << ", for the X server at "
                << ::testing::PrintToString(XGeometry());
        }
    }
}

TEST_F(WindowGeometry, TheSizeButtonTogglesAndTheBarMinimises)
{
    ASSERT_TRUE(ShowInMode(0, kNormal));
    auto click = [](const QWidget& button) {
        const QPoint point = ScreenPoint(button, button.rect().center());
        Xdo({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
             QStringLiteral("click"), QStringLiteral("1")});
    };
    click(*m_window->GraphicButton2);
    EXPECT_TRUE(WaitUntil([&] { return m_window->geometry() == kWorkArea; }));
    EXPECT_TRUE(m_window->FullWorkArea());
    click(*m_window->GraphicButton2);
    EXPECT_TRUE(WaitUntil([&] { return m_window->geometry() == kNormal; }));
    EXPECT_FALSE(m_window->FullWorkArea());
    click(*m_window->GraphicButton3);
    EXPECT_TRUE(WaitUntil([&] { return m_window->isMinimized(); }));
}

} // namespace
