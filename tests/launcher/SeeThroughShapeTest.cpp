/*
 * Checks the region that launch::OpaqueRegion builds from an ARGB picture and a rectangle cut out
 * of it. Small pictures painted in memory settle the alpha threshold and the shift of origin. The
 * launcher's frame picture is then compared pixel by pixel with its region, and last the positions
 * that LauncherHitTest reports as resize edges are looked up in such a region.
 */
#include "launcher/SeeThroughShape.h"

#include "assets/AssetNames.h"
#include "launcher/LauncherHitTest.h"
#include "support/QtTestSupport.h"

#include <QGuiApplication>
#include <QPainter>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The initialiser runs before main, so the environment is registered before the tests start.
// GoogleTest owns the object, so it must not be deleted here.
const auto* const kQtApplication = testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QGuiApplication>("see_through_test"));

// The region drawn as an image: white inside, transparent outside.
QImage Drawn(const QRegion& region, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels; without this fill the area outside the clip would
    // hold undefined alpha.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setClipRegion(region);
    painter.fillRect(image.rect(), Qt::white);
    return image;
}

TEST(OpaqueRegion, HoldsEveryPixelWithAnyOpacityAndNoFullyTransparentOne)
{
    struct Pixel
    {
        const char* name;
        QPoint at;
        int alpha;
    };
    // Alpha 1 and 127 must be inside just as 128 and 255 are, which rules out a threshold at half
    // opacity.
    const Pixel pixels[] = {
        {"Transparent", {0, 0}, 0},    {"FaintestEdge", {1, 0}, 1}, {"BelowHalf", {2, 0}, 127},
        {"Half", {3, 0}, 128},         {"Opaque", {0, 1}, 255},     {"TransparentAfter", {1, 1}, 0},
        {"OpaqueCorner", {3, 1}, 255},
    };
    QImage picture(4, 2, QImage::Format_ARGB32);
    for (const auto& p : pixels)
        picture.setPixel(p.at, qRgba(200, 30, 40, p.alpha));
    const QRegion region = launch::OpaqueRegion(picture, picture.rect());
    for (const auto& p : pixels) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(region.contains(p.at), p.alpha != 0);
    }
}

TEST(OpaqueRegion, IsCutToTheAreaAndCountedFromItsCorner)
{
    QImage picture(6, 6, QImage::Format_ARGB32);
    picture.fill(qRgba(0, 0, 0, 255));
    // The area's corner (2, 3) becomes (0, 0) of the region, so this 4 by 2 piece of a wholly
    // opaque picture gives exactly QRegion(0, 0, 4, 2).
    const QRegion region = launch::OpaqueRegion(picture, QRect(2, 3, 4, 2));
    EXPECT_EQ(region, QRegion(0, 0, 4, 2));
}

TEST(OpaqueRegion, OfTheLauncherFrameIsItsVisiblePixelsInTheWindow)
{
    const QImage frame = QImage(QString::fromLatin1(assets::launcher::kFrame))
                             .convertToFormat(QImage::Format_ARGB32);
    // The scan below reads the frame at window coordinates, so a smaller picture would be read out
    // of bounds. The picture's last 32 rows lie below the window.
    ASSERT_EQ(frame.size(), QSize(1280, 800));
    const QRect window(0, 0, 1280, 768);
    const QImage drawn = Drawn(launch::OpaqueRegion(frame, window), window.size());
    int inside = 0, wrong = 0;
    for (int y = 0; y < window.height(); ++y) {
        for (int x = 0; x < window.width(); ++x) {
            const bool visible = qAlpha(frame.pixel(x, y)) != 0;
            inside += visible;
            wrong += visible != (qAlpha(drawn.pixel(x, y)) != 0);
        }
    }
    EXPECT_EQ(wrong, 0);
    // A wholly transparent or wholly opaque picture could also give no mismatch, so both extremes
    // are excluded.
    EXPECT_GT(inside, 0);
    EXPECT_LT(inside, window.width() * window.height()) << "the frame has see-through parts";
}

struct StripCase
{
    const char* name;
    game::HitTestAnswer answer;
    QPoint corner; // where a line of the strip starts
    QPoint step;   // from there along the edge
    int shortestRun;
};

// The window's resize strips are part of its shape along the whole main panel, corner
// included: along each line of a strip, from the corner on, its opaque pixels form one
// unbroken run.
TEST(OpaqueRegion, OfTheLauncherFrameHoldsTheResizeStripsAlongThePanel)
{
    const QImage frame = QImage(QString::fromLatin1(assets::launcher::kFrame))
                             .convertToFormat(QImage::Format_ARGB32);
    const QRect window(0, 0, 1280, 768);
    const QRegion shape = launch::OpaqueRegion(frame, window);
    const game::Bounds bounds{0, 0, window.width(), window.height()};
    using game::HitTestAnswer;
    const StripCase cases[] = {
        {"RightOuter", HitTestAnswer::HTRIGHT, {1279, 767}, {0, -1}, 600},
        {"RightInner", HitTestAnswer::HTRIGHT, {1278, 767}, {0, -1}, 600},
        {"BottomOuter", HitTestAnswer::HTBOTTOM, {1279, 767}, {-1, 0}, 800},
        {"BottomInner", HitTestAnswer::HTBOTTOM, {1279, 766}, {-1, 0}, 800},
        {"CornerOuter", HitTestAnswer::HTBOTTOMRIGHT, {1279, 767}, {-1, 0}, 2},
        {"CornerInner", HitTestAnswer::HTBOTTOMRIGHT, {1279, 766}, {-1, 0}, 2},
    };
    for (const StripCase& c : cases) {
        SCOPED_TRACE(c.name);
        int run = 0, opaque = 0;
        for (QPoint at = c.corner; window.contains(at); at += c.step) {
            // Positions with another answer are passed over and count neither way, so one line can
            // serve an edge and the corner: BottomOuter and CornerOuter walk the same row.
            if (launch::LauncherHitTest(at.x(), at.y(), bounds) != c.answer)
                continue;
            const bool inside = shape.contains(at);
            run += inside && run == opaque;
            opaque += inside;
        }
        EXPECT_EQ(run, opaque) << "one unbroken run from the corner";
        EXPECT_GE(run, c.shortestRun);
    }
    // Above the panel the strip stays see-through: the shape is the artwork's, not a box.
    EXPECT_FALSE(shape.contains(QPoint(window.right(), 40)));
}

} // namespace
