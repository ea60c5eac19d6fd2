#include "GameWindowFixture.h"
#include "controls/TGraphicBtn.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScreen>

namespace {

// What the screen shows of a button.
QImage OnScreen(const TGraphicButton& button)
{
    const QPoint at = ScreenPoint(button, {0, 0});
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, at.x(), at.y(), button.width(), button.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// A skin as the button draws it over the title bar's picture beneath it, a sibling of the
// button.
QImage Picture(const TGraphicButton& button, const QLabel& beneath, const QPixmap& skin)
{
    QImage image = beneath.pixmap()
                       .toImage()
                       .convertToFormat(QImage::Format_RGB32)
                       .copy(button.geometry().translated(-beneath.pos()));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(image.rect(), skin);
    return image;
}

// Over a page that animates without a pause, each title-bar button shows its hover picture
// while the pointer is over it, frame after frame, and its normal one once it has left.
TEST_F(GameWindowTest, HoverPicturesStayOverAnAnimatedPage)
{
    Serve("/animated.html", QStringLiteral("<title>Animated</title>"),
          QStringLiteral("<div id=d style='width:300px;height:300px'></div><script>"
                         "window.frames = 0; (function frame() { ++window.frames;"
                         "d.style.background = 'rgb(' + (frames % 256) + ',0,0)';"
                         "requestAnimationFrame(frame); })();</script>"));
    ASSERT_TRUE(StartAndWait(At(QStringLiteral("/animated.html"))));
    const auto frames = [&] { return Evaluate(QStringLiteral("window.frames")).toInt(); };
    TGraphicButton* const buttons[] = {m_window->GraphicButton1, m_window->GraphicButton2,
                                       m_window->GraphicButton3, m_window->GraphicButton4,
                                       m_window->GraphicButton5, m_window->GraphicButton6};
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        SCOPED_TRACE(testing::Message() << "GraphicButton" << i + 1);
        TGraphicButton& button = *buttons[i];
        const QImage over = Picture(button, *m_window->Image2, button.SkinOver());
        const QImage normal = Picture(button, *m_window->Image2, button.SkinNormal());
        ASSERT_NE(over, normal);
        const QPoint centre = ScreenPoint(button, button.rect().center());
        Xdo({QStringLiteral("mousemove"), QString::number(centre.x()),
             QString::number(centre.y())});
        // Some frames of the page later, and at every look after them.
        for (int look = 0; look < 3; ++look) {
            const int seen = frames();
            ASSERT_TRUE(WaitUntil([&] { return frames() >= seen + 10; }));
            EXPECT_TRUE(WaitUntil([&] { return OnScreen(button) == over; }, 2000))
                << "look " << look;
        }
        Xdo({QStringLiteral("mousemove"), QString::number(centre.x()),
             QString::number(centre.y() + 200)});
        EXPECT_TRUE(WaitUntil([&] { return OnScreen(button) == normal; }, 2000));
    }
}

} // namespace
