/*
 * Drives the real button widget in a shown window and reads single pixels back to learn which skin
 * it drew. The fixture gives each skin its own plain colour, so one pixel identifies the picture,
 * and its click handler records the sender of each click. Most tests call Place first, which sets
 * the pictures and waits for the first paint, and then send events to the button or, in one case,
 * to the window. Together they separate what an event draws at once from what a repaint shows,
 * which is the normal skin.
 */
#include "controls/TGraphicBtn.h"

#include "support/QtTestSupport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Registered while statics are initialised, so it is in place before the tests run. GoogleTest
// takes ownership of the environment, so nothing here may delete it.
const auto* const kQtApplication = testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QApplication>("tgraphicbtn_test"));

// The colours differ from one another so that a pixel is never ambiguous. QColor can be built
// before the application object exists; QPixmap cannot, so the pictures are made inside the tests.
const QColor kBackground(0x40, 0x40, 0x40);
const QColor kNormal(0xc0, 0x00, 0x00);
const QColor kOver(0x00, 0xc0, 0x00);
const QColor kDown(0x00, 0x00, 0xc0);
const QColor kOther(0xe0, 0xe0, 0x00);

QPixmap Solid(const QColor& colour, QSize size)
{
    // A new pixmap has undefined content until it is filled.
    QPixmap picture(size);
    picture.fill(colour);
    return picture;
}

// A window with a plain background holding one button at (10, 10). What the button shows is
// read back from the window's backing store, which holds exactly what was last drawn there.
class ButtonOnScreen : public testing::Test
{
protected:
    void SetUp() override
    {
        m_host.setGeometry(100, 100, 300, 200);
        QPalette palette;
        palette.setColor(QPalette::Window, kBackground);
        m_host.setPalette(palette);
        m_host.setAutoFillBackground(true);
        // The host owns the button as its parent and deletes it, so the fixture keeps a plain
        // pointer.
        m_button = new TGraphicButton(&m_host);
        m_button->SetOnClick([this](TGraphicButton* sender) { m_clickedBy.push_back(sender); });
    }

    // QTest remembers the buttons it pressed for the whole process; a test that ends with the
    // left button held would leave the next one dragging.
    void TearDown() override { QTest::mouseRelease(m_button, Qt::LeftButton, {}, {-100, -100}); }

    // The control and the pictures have separate sizes because the pictures are stretched over the
    // control while the click area follows the normal picture.
    void Place(QSize control, QSize pictures)
    {
        m_button->setGeometry(QRect(QPoint(10, 10), control));
        m_button->SetSkinNormal(Solid(kNormal, pictures));
        m_button->SetSkinOver(Solid(kOver, pictures));
        m_button->SetSkinDown(Solid(kDown, pictures));
        m_host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_host));
        // An exposed window need not have painted yet. Without this wait the first paint could
        // arrive after a test's Enter and cover the Over skin with the normal one.
        ASSERT_TRUE(WaitUntil([this] { return Shown() == kNormal; }));
    }

    // The colour on the screen at a point of the button; its centre when none is given.
    QColor Shown(QPoint at = {-1, -1}) const
    {
        // (-1, -1) stands for "no point given", so that point itself cannot be read. For a 35 x 34
        // button the centre is (17, 16).
        if (at == QPoint(-1, -1))
            at = m_button->rect().center();
        // The grab uses window coordinates: with the button at (10, 10), its point (17, 16) is
        // read at (27, 26).
        const QPoint p = m_button->mapTo(&m_host, at);
        // Reading from the screen does not make the button paint. QWidget::grab would, and would
        // return the normal skin whatever the last event drew.
        const QPixmap grabbed = m_host.screen()->grabWindow(m_host.winId(), p.x(), p.y(), 1, 1);
        return grabbed.toImage().pixelColor(0, 0);
    }

    void Enter()
    {
        const QPointF at = m_button->rect().center();
        // The centre serves as both the local and the window position; only the global one is
        // mapped.
        QEnterEvent event(at, at, m_button->mapToGlobal(at));
        // sendEvent returns after the button has handled the event, so a test can read the result
        // straight away. The real pointer does not move.
        QApplication::sendEvent(m_button, &event);
    }

    void Leave()
    {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(m_button, &event);
    }

    QWidget m_host;
    TGraphicButton* m_button = nullptr;
    // One entry for each click, in order: the size counts the clicks and the entries name the
    // senders.
    std::vector<TGraphicButton*> m_clickedBy;
};

enum class Act
{
    Enter,
    Leave,
    Press,
    Release,
};

struct Step
{
    Act act;
    // Enter and Leave steps ignore the button and the point; their rows fill in NoButton and {}.
    Qt::MouseButton button;
    QPoint at;
    // Expected at the centre of the button right after this step.
    QColor shownAfter;
};

struct ShownCase
{
    const char* name;
    std::vector<Step> steps;
    int clicks;
};
void PrintTo(const ShownCase& c, std::ostream* os)
{
    *os << c.name;
}

// ButtonOnScreen already derives from testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would add a second Test base.
class ShownSkinTest : public ButtonOnScreen, public testing::WithParamInterface<ShownCase>
{
};

TEST_P(ShownSkinTest, IsThePictureOfTheLastEvent)
{
    Place({35, 34}, {35, 34});
    for (const auto& step : GetParam().steps) {
        switch (step.act) {
        case Act::Enter:
            Enter();
            break;
        case Act::Leave:
            Leave();
            break;
        case Act::Press:
            QTest::mousePress(m_button, step.button, {}, step.at);
            break;
        case Act::Release:
            QTest::mouseRelease(m_button, step.button, {}, step.at);
            break;
        }
        // Adds the number of the act to a failure message, from 0 for Enter to 3 for Release.
        SCOPED_TRACE(static_cast<int>(step.act));
        // Read without waiting: the skin has to be on screen by the time the event has been
        // handled.
        EXPECT_EQ(Shown(), step.shownAfter);
    }
    EXPECT_EQ(static_cast<int>(m_clickedBy.size()), GetParam().clicks);
}

const QPoint kInside(17, 20);
// Each release here shows Over, whether it clicks or not. With the 35 x 34 picture, (35, 34)
// clicks, while (36, 10) and (10, -1) do not.
const ShownCase kShownCases[] = {
    {"EnterShowsOver", {{Act::Enter, Qt::NoButton, {}, kOver}}, 0},
    {"LeaveShowsNormal",
     {{Act::Enter, Qt::NoButton, {}, kOver}, {Act::Leave, Qt::NoButton, {}, kNormal}},
     0},
    {"EnterPressReleaseLeave",
     {{Act::Enter, Qt::NoButton, {}, kOver},
      {Act::Press, Qt::LeftButton, kInside, kDown},
      {Act::Release, Qt::LeftButton, kInside, kOver},
      {Act::Leave, Qt::NoButton, {}, kNormal}},
     1},
    {"RightPressDrawsNothingAndItsReleaseDrawsOver",
     {{Act::Press, Qt::RightButton, kInside, kNormal},
      {Act::Release, Qt::RightButton, kInside, kOver}},
     0},
    {"PressLeaveReleaseFarOutside",
     {{Act::Press, Qt::LeftButton, kInside, kDown},
      {Act::Leave, Qt::NoButton, {}, kNormal},
      {Act::Release, Qt::LeftButton, {200, 200}, kOver}},
     0},
    {"ReleaseWithoutPressClicks", {{Act::Release, Qt::LeftButton, kInside, kOver}}, 1},
    {"ReleaseOnePixelBeyondTheCornerClicks", {{Act::Release, Qt::LeftButton, {35, 34}, kOver}}, 1},
    {"ReleaseTwoPixelsRightOfThePictureDoesNot",
     {{Act::Release, Qt::LeftButton, {36, 10}, kOver}},
     0},
    {"ReleaseAboveThePictureDoesNot", {{Act::Release, Qt::LeftButton, {10, -1}, kOver}}, 0},
};

INSTANTIATE_TEST_SUITE_P(Events, ShownSkinTest, testing::ValuesIn(kShownCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Needs no fixture, as the defaults are read from a button that has no parent and is never shown.
TEST(TGraphicButtonDefaults, BoundsFocusSkinsAndHandler)
{
    TGraphicButton button;
    EXPECT_EQ(button.geometry(), QRect(0, 0, 50, 50));
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(button.SkinNormal().isNull());
    EXPECT_TRUE(button.SkinOver().isNull());
    EXPECT_TRUE(button.SkinDown().isNull());
    EXPECT_FALSE(button.OnClick());
}

TEST_F(ButtonOnScreen, ClickNamesTheButtonAsSender)
{
    Place({35, 34}, {35, 34});
    QTest::mouseClick(m_button, Qt::LeftButton, {}, kInside);
    ASSERT_EQ(m_clickedBy.size(), 1u);
    EXPECT_EQ(m_clickedBy[0], m_button);
}

TEST_F(ButtonOnScreen, ReleaseWithoutHandlerOnlyShowsOver)
{
    Place({35, 34}, {35, 34});
    // An empty handler replaces the recorder set in SetUp.
    m_button->SetOnClick({});
    QTest::mouseClick(m_button, Qt::LeftButton, {}, kInside);
    EXPECT_EQ(Shown(), kOver);
    EXPECT_TRUE(m_clickedBy.empty());
}

TEST_F(ButtonOnScreen, HandlerMayReplaceTheButtonsHandler)
{
    Place({35, 34}, {35, 34});
    // The handler left on the button at the end refers to this local. The release in TearDown
    // comes after the local is gone, but at (-100, -100) it is no click, so the handler is not
    // called.
    int later = 0;
    m_button->SetOnClick([&](TGraphicButton* sender) {
        sender->SetOnClick([&](TGraphicButton*) { ++later; });
        // Runs after the handler has replaced itself and still uses its own captures, so the
        // button has to keep a running handler alive until it returns. The second click then
        // reaches the new handler alone, which gives one entry here and later == 1.
        m_clickedBy.push_back(sender);
    });
    QTest::mouseClick(m_button, Qt::LeftButton, {}, kInside);
    QTest::mouseClick(m_button, Qt::LeftButton, {}, kInside);
    EXPECT_EQ(m_clickedBy.size(), 1u);
    EXPECT_EQ(later, 1);
}

TEST_F(ButtonOnScreen, EmptyNormalSkinClicksOnlyAtTheOrigin)
{
    // Place is left out because it would set pictures. With no normal skin the picture size is 0 x
    // 0, which leaves the origin as the only clicking point.
    m_button->setGeometry(10, 10, 50, 50);
    m_host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_host));
    // Built by hand: QTest reads the point (0, 0) as "the centre of the widget".
    const auto release = [this](QPoint at) {
        QMouseEvent event(QEvent::MouseButtonRelease, at, m_button->mapToGlobal(at), Qt::LeftButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(m_button, &event);
    };
    release({1, 0});
    release({0, 1});
    release({25, 25});
    EXPECT_TRUE(m_clickedBy.empty());
    release({0, 0});
    EXPECT_EQ(m_clickedBy.size(), 1u);
}

// The launcher's clear-cache button: 91 x 28 pictures on a 115 x 28 control.
TEST_F(ButtonOnScreen, ClearCachePicturesStretchButClickOnlyOverThePictureWidth)
{
    Place({115, 28}, {91, 28});
    QPixmap striped = Solid(kNormal, {91, 28});
    // The stripe covers picture columns 80 to 90. Stretched from 91 to 115 pixels it starts near
    // column 101, so x = 112 shows it and x = 95 does not. The temporary painter ends with this
    // statement, before the pixmap is handed over.
    QPainter(&striped).fillRect(80, 0, 11, 28, kOther);
    m_button->SetSkinNormal(striped);
    ASSERT_TRUE(WaitUntil([this] { return Shown({112, 14}) == kOther; }));
    EXPECT_EQ(Shown({95, 14}), kNormal);
    EXPECT_EQ(Shown({2, 14}), kNormal);

    Enter();
    // Near the first corner and at the last pixel, (114, 27), to show that the Over picture drawn
    // by an event is stretched as well.
    EXPECT_EQ(Shown({1, 1}), kOver);
    EXPECT_EQ(Shown({114, 27}), kOver);

    // x = 91 equals the picture width and still clicks, so all three releases count.
    for (int x : {0, 45, 91})
        QTest::mouseRelease(m_button, Qt::LeftButton, {}, {x, 14});
    EXPECT_EQ(m_clickedBy.size(), 3u);
    // These points lie on the 115 pixel wide control but beyond the picture's width, so the count
    // stays at 3.
    for (int x : {92, 100, 114})
        QTest::mouseRelease(m_button, Qt::LeftButton, {}, {x, 14});
    EXPECT_EQ(m_clickedBy.size(), 3u);
}

TEST_F(ButtonOnScreen, PictureLargerThanTheControlClicksBeyondIt)
{
    Place({30, 30}, {60, 60});
    // (55, 55) is outside the 30 x 30 control but inside the 60 x 60 picture. The event goes
    // straight to the button, so the click rule alone decides.
    QTest::mouseRelease(m_button, Qt::LeftButton, {}, {55, 55});
    EXPECT_EQ(m_clickedBy.size(), 1u);
}

struct RepaintCase
{
    const char* name;
    std::function<void(QWidget& host, TGraphicButton& button)> repaint;
};
void PrintTo(const RepaintCase& c, std::ostream* os)
{
    *os << c.name;
}

class RepaintWhileHoveringTest : public ButtonOnScreen,
                                 public testing::WithParamInterface<RepaintCase>
{
};

// The button does not redraw the hover skin when it is painted again: a repaint under a resting
// pointer shows the normal skin, and the next enter brings Over back.
TEST_P(RepaintWhileHoveringTest, ShowsNormalUntilLeaveAndEnter)
{
    Place({35, 34}, {35, 34});
    Enter();
    ASSERT_EQ(Shown(), kOver);
    GetParam().repaint(m_host, *m_button);
    // update() only schedules a paint, so the change has to be waited for.
    ASSERT_TRUE(WaitUntil([this] { return Shown() == kNormal; }));
    Leave();
    Enter();
    EXPECT_EQ(Shown(), kOver);
}

const RepaintCase kRepaintCases[] = {
    {"ButtonUpdate", [](QWidget&, TGraphicButton& button) { button.update(); }},
    {"ParentUpdate", [](QWidget& host, TGraphicButton&) { host.update(); }},
    {"ParentRepaint", [](QWidget& host, TGraphicButton&) { host.repaint(); }},
    {"WindowHiddenAndShown",
     [](QWidget& host, TGraphicButton&) {
         host.hide();
         host.show();
         // ASSERT_TRUE returns from the enclosing function, which works here because the lambda
         // returns void.
         ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
     }},
};

INSTANTIATE_TEST_SUITE_P(Causes, RepaintWhileHoveringTest, testing::ValuesIn(kRepaintCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ButtonOnScreen, GrabIsARepaintAndShowsNormal)
{
    Place({35, 34}, {35, 34});
    QTest::mousePress(m_button, Qt::LeftButton, {}, kInside);
    // Grabbing makes the button paint into a separate pixmap, and that paint uses the normal skin
    // although the press has just drawn Down in the window.
    const QImage grabbed = m_button->grab().toImage();
    EXPECT_EQ(grabbed.pixelColor(17, 17), kNormal);
    EXPECT_EQ(grabbed.pixelColor(0, 0), kNormal);
    // (34, 33) is the last pixel of a 35 x 34 control, so the centre and two opposite corners are
    // covered.
    EXPECT_EQ(grabbed.pixelColor(34, 33), kNormal);
    EXPECT_EQ(Shown(), kDown); // the window keeps what the press drew
}

TEST_F(ButtonOnScreen, NewNormalSkinRepaintsAtOnceAndSetsTheClickArea)
{
    Place({35, 34}, {35, 34});
    m_button->SetSkinNormal(Solid(kOther, {20, 20}));
    ASSERT_TRUE(WaitUntil([this] { return Shown() == kOther; }));
    EXPECT_EQ(Shown({34, 33}), kOther); // stretched over the whole control
    // The control shows the picture at x = 21, yet the click area now ends at 20. The release at
    // (20, 20) is on the inclusive edge and clicks.
    QTest::mouseRelease(m_button, Qt::LeftButton, {}, {21, 10});
    EXPECT_TRUE(m_clickedBy.empty());
    QTest::mouseRelease(m_button, Qt::LeftButton, {}, {20, 20});
    EXPECT_EQ(m_clickedBy.size(), 1u);
}

TEST_F(ButtonOnScreen, NewOverAndDownSkinsWaitForTheNextEnterOrPress)
{
    Place({35, 34}, {35, 34});
    Enter();
    m_button->SetSkinOver(Solid(kOther, {35, 34}));
    // The lighter grey differs from the other colours on screen, so seeing it proves that the new
    // Down skin was drawn.
    m_button->SetSkinDown(Solid(kBackground.lighter(), {35, 34}));
    // A repaint of the button would show the normal skin; a neighbour's repaint shows when the
    // window has handled every pending paint.
    auto* neighbour = new QWidget(&m_host);
    // Clear of the button, which covers columns 10 to 44. The pixel read below, (205, 15), lies
    // inside the neighbour.
    neighbour->setGeometry(200, 10, 20, 20);
    neighbour->setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, kDown);
    neighbour->setPalette(palette);
    neighbour->show();
    ASSERT_TRUE(WaitUntil([&] {
        const QImage at = m_host.screen()->grabWindow(m_host.winId(), 205, 15, 1, 1).toImage();
        return at.pixelColor(0, 0) == kDown;
    }));
    // Still the old Over skin: the setters neither drew the new picture nor asked for a repaint,
    // which would have shown the normal skin.
    EXPECT_EQ(Shown(), kOver);

    Leave();
    Enter();
    EXPECT_EQ(Shown(), kOther);
    QTest::mousePress(m_button, Qt::LeftButton, {}, kInside);
    EXPECT_EQ(Shown(), kBackground.lighter());
}

TEST_F(ButtonOnScreen, NullPictureLeavesTheSkinInPlace)
{
    Place({35, 34}, {35, 34});
    m_button->SetSkinNormal(QPixmap());
    m_button->SetSkinOver(QPixmap());
    m_button->SetSkinDown(QPixmap());
    // The normal skin keeps its size, and with it the click area.
    EXPECT_EQ(m_button->SkinNormal().size(), QSize(35, 34));
    EXPECT_EQ(m_button->SkinOver().toImage().pixelColor(0, 0), kOver);
    EXPECT_EQ(m_button->SkinDown().toImage().pixelColor(0, 0), kDown);
    Enter();
    EXPECT_EQ(Shown(), kOver);
    QTest::mousePress(m_button, Qt::LeftButton, {}, kInside);
    EXPECT_EQ(Shown(), kDown);
}

TEST_F(ButtonOnScreen, SkinsAreTheButtonsOwnCopies)
{
    Place({35, 34}, {35, 34});
    QPixmap mine = Solid(kOther, {35, 34});
    m_button->SetSkinOver(mine);
    // Changes the caller's pixmap after it was handed over; the button must still show the colour
    // it had at that moment.
    mine.fill(kBackground);
    Enter();
    EXPECT_EQ(Shown(), kOther);
}

// Through the window, as the platform delivers them: the pointer moves in, the left button is
// pressed, the pointer moves out and the button is released there. Qt reports the release to the
// pressed button, outside its area, and that is no click.
TEST_F(ButtonOnScreen, ReleaseAfterDraggingOutThroughTheWindowDoesNotClick)
{
    Place({35, 34}, {35, 34});
    // The native window exists only once the host has been shown, so Place has to come first.
    QWindow* window = m_host.windowHandle();
    // Events sent to the window use its coordinates: (17, 20) on the button becomes (27, 30).
    const QPoint inside = m_button->mapTo(&m_host, kInside);
    const QPoint outside(250, 150);
    // Starting outside makes the next move cross the button's edge, which is what produces the
    // enter.
    QTest::mouseMove(window, outside);
    QTest::mouseMove(window, inside);
    ASSERT_TRUE(WaitUntil([this] { return Shown() == kOver; }));
    QTest::mousePress(window, Qt::LeftButton, {}, inside);
    EXPECT_EQ(Shown(), kDown);
    QTest::mouseMove(window, outside);
    QTest::mouseRelease(window, Qt::LeftButton, {}, outside);
    // The release draws Over, and the leave that Qt delivers after it brings the normal skin back.
    EXPECT_TRUE(WaitUntil([this] { return Shown() == kNormal; }));
    EXPECT_TRUE(m_clickedBy.empty());

    // A complete click afterwards shows that the abandoned drag left nothing behind that blocks
    // the button.
    QTest::mouseMove(window, inside);
    QTest::mouseClick(window, Qt::LeftButton, {}, inside);
    EXPECT_EQ(m_clickedBy.size(), 1u);
    EXPECT_EQ(Shown(), kOver);
}

} // namespace
