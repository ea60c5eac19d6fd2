/*
 * Checks the program's pictures as data: each is loaded by its asset name and compared with the
 * size, file format and transparency the layout counts on. Tables of cases drive the parameterised
 * tests, so a new picture or button set is covered by adding a row. Button rows also have their
 * normal, hover and pressed pictures compared with one another. The remaining tests read single
 * pixels of the launcher frame, the tip banner and the game title bar, where a picture must fit
 * what lies over or beside it.
 */
#include "assets/AssetNames.h"
#include "support/CaseName.h"
#include "support/QtTestSupport.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QRect>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Registered during static initialisation, so the application object is set up before the first
// test runs. GoogleTest owns the environment and deletes it; the variable exists only to make the
// call happen.
const auto* const kQtApplication =
    testing::AddGlobalTestEnvironment(new QtApplicationEnvironment<QGuiApplication>("assets_test"));

enum class Kind
{
    PngWithAlpha,
    // Leaves the alpha channel open: ExpectPicture demands one for PngWithAlpha, forbids one for
    // Jpeg and checks neither here.
    Png,
    Jpeg,
};

// The format read from the content, not from the name.
QByteArray ContentFormat(const char* path)
{
    QFile file(path);
    // An unreadable file gives an empty format, which equals neither "jpeg" nor "png", so the
    // caller's comparison fails.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QImageReader::imageFormat(&file);
}

QImage Load(const char* path)
{
    return QImage(QString::fromUtf8(path));
}

// The ASSERT lines leave this helper only, not the calling test, so a loop over several pictures
// goes on to the next one after a missing file.
void ExpectPicture(const char* path, QSize size, Kind kind)
{
    SCOPED_TRACE(path);
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(ContentFormat(path), kind == Kind::Jpeg ? "jpeg" : "png");
    const QImage image = Load(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), size);
    if (kind == Kind::PngWithAlpha) {
        EXPECT_TRUE(image.hasAlphaChannel());
    }
    if (kind == Kind::Jpeg) {
        EXPECT_FALSE(image.hasAlphaChannel());
    }
}

struct PictureCase
{
    const char* name;
    const char* path;
    QSize size;
    Kind kind;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
// messages instead of the struct's raw bytes.
void PrintTo(const PictureCase& c, std::ostream* os)
{
    *os << c.name;
}

class PictureTest : public testing::TestWithParam<PictureCase>
{
};

TEST_P(PictureTest, LoadsAtItsSizeAndKind)
{
    ExpectPicture(GetParam().path, GetParam().size, GetParam().kind);
}

const PictureCase kPictures[] = {
    {"AppIcon", assets::kAppIcon, {128, 128}, Kind::PngWithAlpha},
    {"LauncherFrame", assets::launcher::kFrame, {1280, 800}, Kind::PngWithAlpha},
    {"LauncherNotice", assets::launcher::kNotice, {424, 37}, Kind::PngWithAlpha},
    {"GameTitleBar", assets::game::kTitleBar, {1490, 58}, Kind::Jpeg},
    {"GameTitleBarRight", assets::game::kTitleBarRight, {430, 58}, Kind::Jpeg},
    {"GameLogo", assets::game::kLogo, {129, 51}, Kind::Png},
    {"TipBanner", assets::tip::kBanner, {280, 66}, Kind::PngWithAlpha},
    {"TipArrowUpLeft", assets::tip::kArrowUpLeft, {62, 43}, Kind::PngWithAlpha},
    {"TipArrowUpRight", assets::tip::kArrowUpRight, {45, 59}, Kind::PngWithAlpha},
    {"TipArrowDownRight", assets::tip::kArrowDownRight, {67, 43}, Kind::PngWithAlpha},
    {"TipArrowDownLeft", assets::tip::kArrowDownLeft, {49, 57}, Kind::PngWithAlpha},
};

INSTANTIATE_TEST_SUITE_P(Assets, PictureTest, testing::ValuesIn(kPictures), CaseName());

TEST(AppIcon, Is32BitsPerPixel)
{
    EXPECT_EQ(Load(assets::kAppIcon).depth(), 32);
}

// Which of a button's three pictures may be the same. Hover must differ from normal under every
// pairing.
enum class Pairing
{
    ThreeDifferent,
    PressedIsHover,
    PressedIsNormal,
};

struct SkinCase
{
    const char* name;
    assets::SkinSet skins;
    QSize size;
    Kind kind;
    Pairing pairing;
};
void PrintTo(const SkinCase& c, std::ostream* os)
{
    *os << c.name;
}

// How light a picture looks over a black background.
double Lightness(const QImage& image)
{
    // Pictures without an alpha channel get alpha 255 here, so JPEG and PNG buttons are measured
    // alike.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            // Weighting by alpha is what blending over black does: a grey of 200 with alpha 51
            // counts as 200 * 51 / 255 = 40.
            sum += qGray(p) * qAlpha(p) / 255.0;
        }
    // A mean per pixel from 0 to 255. For a picture that failed to load this is 0 / 0, not a
    // number, and the comparison in the hover test then fails as well.
    return sum / (argb.width() * argb.height());
}

class SkinSetTest : public testing::TestWithParam<SkinCase>
{
};

TEST_P(SkinSetTest, PicturesHaveTheButtonsSizeAndHoverIsBrighter)
{
    const auto& c = GetParam();
    for (const char* path : {c.skins.normal, c.skins.over, c.skins.down})
        ExpectPicture(path, c.size, c.kind);
    // A barely visible change is not enough: if the normal picture averages 100, the hover picture
    // must average more than 115.
    EXPECT_GT(Lightness(Load(c.skins.over)), Lightness(Load(c.skins.normal)) * 1.15);
}

TEST_P(SkinSetTest, PressedPictureIsPairedAsTheLayoutSays)
{
    const auto& c = GetParam();
    const QImage normal = Load(c.skins.normal), over = Load(c.skins.over),
                 down = Load(c.skins.down);
    // Compares the decoded pixels, not the paths, so two files with the same content count as the
    // same picture.
    EXPECT_NE(normal, over);
    switch (c.pairing) {
    case Pairing::ThreeDifferent:
        EXPECT_NE(down, normal);
        EXPECT_NE(down, over);
        break;
    case Pairing::PressedIsHover:
        EXPECT_EQ(down, over);
        break;
    case Pairing::PressedIsNormal:
        EXPECT_EQ(down, normal);
        break;
    }
}

const SkinCase kSkins[] = {
    {"LauncherOfficialSite",
     assets::launcher::kOfficialSite,
     {82, 25},
     Kind::PngWithAlpha,
     Pairing::ThreeDifferent},
    {"LauncherTopUp",
     assets::launcher::kTopUp,
     {82, 25},
     Kind::PngWithAlpha,
     Pairing::ThreeDifferent},
    {"LauncherService",
     assets::launcher::kService,
     {82, 25},
     Kind::PngWithAlpha,
     Pairing::ThreeDifferent},
    {"LauncherForum",
     assets::launcher::kForum,
     {82, 25},
     Kind::PngWithAlpha,
     Pairing::ThreeDifferent},
    {"LauncherClose",
     assets::launcher::kClose,
     {30, 30},
     Kind::PngWithAlpha,
     Pairing::PressedIsHover},
    {"LauncherMinimise",
     assets::launcher::kMinimise,
     {26, 26},
     Kind::PngWithAlpha,
     Pairing::PressedIsHover},
    {"LauncherClearCache",
     assets::launcher::kClearCache,
     {91, 28},
     Kind::Jpeg,
     Pairing::PressedIsNormal},
    {"GameClose", assets::game::kClose, {32, 27}, Kind::Png, Pairing::PressedIsNormal},
    {"GameSizeToggle", assets::game::kSizeToggle, {32, 27}, Kind::Png, Pairing::PressedIsNormal},
    {"GameMinimise", assets::game::kMinimise, {32, 27}, Kind::Png, Pairing::PressedIsNormal},
    {"GameHide", assets::game::kHide, {76, 20}, Kind::Jpeg, Pairing::PressedIsNormal},
    {"GameRefresh", assets::game::kRefresh, {81, 20}, Kind::Jpeg, Pairing::PressedIsNormal},
    {"GameChangeServer",
     assets::game::kChangeServer,
     {56, 20},
     Kind::Jpeg,
     Pairing::PressedIsNormal},
    {"TipClose", assets::tip::kClose, {35, 34}, Kind::PngWithAlpha, Pairing::PressedIsNormal},
};

INSTANTIATE_TEST_SUITE_P(Buttons, SkinSetTest, testing::ValuesIn(kSkins), CaseName());

// The launcher's window mask is made of the frame's fully transparent pixels, so the frame must
// be clear outside, opaque under everything the window places on it, and without a soft halo.
class LauncherFrame : public testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no pixel is read from a frame
    // that did not load.
    void SetUp() override { ASSERT_FALSE(m_frame.isNull()); }

    bool OpaqueOver(QRect area) const
    {
        // The bounds are inclusive because QRect::right() is left + width - 1. The browser's {429,
        // 280, 705, 384} covers columns 429 to 1133 and rows 280 to 663.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qAlpha(m_frame.pixel(x, y)) != 255)
                    return false;
        return true;
    }

    // Only alpha 0 counts as clear; a pixel with alpha 1 would already belong to the window's
    // shape.
    bool Clear(int x, int y) const { return qAlpha(m_frame.pixel(x, y)) == 0; }

    QImage m_frame = Load(assets::launcher::kFrame).convertToFormat(QImage::Format_ARGB32);
};

TEST_F(LauncherFrame, IsClearAtItsOtherCornersAndInTheRowsBelowTheWindow)
{
    EXPECT_TRUE(Clear(0, 0));
    EXPECT_TRUE(Clear(1279, 0));
    EXPECT_TRUE(Clear(0, 767));
    // The bottom-right corner is the window's corner resize strip: part of the shape.
    EXPECT_FALSE(Clear(1279, 767));
    // The picture has 800 rows but the window ends at row 767, so these 32 rows must add nothing
    // to the mask. ASSERT stops at the first bad pixel rather than reporting up to 40960 of them.
    for (int y = 768; y < 800; ++y)
        for (int x = 0; x < 1280; ++x)
            ASSERT_TRUE(Clear(x, y)) << x << "," << y;
}

TEST_F(LauncherFrame, IsOpaqueUnderEveryControl)
{
    // Left, top, width and height in frame pixels. These are literal copies of the layout, so a
    // control moved there has to be moved here too.
    const struct
    {
        const char* control;
        QRect area;
    } controls[] = {
        {"browser", {429, 280, 705, 384}},       {"version label", {1149, 712, 66, 13}},
        {"notice", {528, 668, 424, 37}},         {"official site panel", {516, 229, 119, 37}},
        {"top-up panel", {644, 229, 138, 36}},   {"service panel", {786, 229, 140, 36}},
        {"forum panel", {937, 229, 135, 36}},    {"close panel", {1148, 165, 30, 32}},
        {"minimise panel", {1120, 167, 26, 26}}, {"clear-cache panel", {980, 675, 91, 28}},
    };
    for (const auto& c : controls)
        EXPECT_TRUE(OpaqueOver(c.area)) << c.control;
}

// Partly transparent pixels are accepted as a smooth outline, provided a clear pixel or the
// picture's border lies at most three pixels away in each direction.
TEST_F(LauncherFrame, HasNoSoftHaloBeyondThreePixels)
{
    for (int y = 0; y < m_frame.height(); ++y)
        for (int x = 0; x < m_frame.width(); ++x) {
            const int alpha = qAlpha(m_frame.pixel(x, y));
            if (alpha == 0 || alpha == 255)
                continue;
            bool nearClear = false;
            for (int dy = -3; dy <= 3 && !nearClear; ++dy)
                for (int dx = -3; dx <= 3 && !nearClear; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    // The bounds tests must come before Clear, which would otherwise read outside
                    // the image. At x = 1 the step dx = -3 gives nx = -2, which counts as clear.
                    nearClear = nx < 0 || ny < 0 || nx >= m_frame.width() ||
                                ny >= m_frame.height() || Clear(nx, ny);
                }
            ASSERT_TRUE(nearClear) << "half-clear pixel at " << x << "," << y;
        }
}

TEST(TipBanner, IsOpaqueUnderTheCountDownLine)
{
    // The labels at (128, 77) and (141, 78) of the window lie over the banner placed at (32, 32).
    const QImage banner = Load(assets::tip::kBanner).convertToFormat(QImage::Format_ARGB32);
    // Window positions become banner positions by subtracting 32: the label at (128, 77) starts at
    // (96, 45), the one at (141, 78) at (109, 46).
    for (int y = 45; y < 62; ++y)
        for (int x = 96; x < 230; ++x)
            ASSERT_EQ(qAlpha(banner.pixel(x, y)), 255) << x << "," << y;
    // Shows that the banner still has transparency and was not simply filled in to pass the loop
    // above.
    EXPECT_EQ(qAlpha(banner.pixel(0, 0)), 0);
}

// The largest difference in a single channel, with alpha ignored: (10, 20, 30) against (14, 50,
// 25) differs by 4, 30 and 5, which gives 30.
int ColourDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

TEST(GameTitleBar, RightPictureContinuesTheLeftOne)
{
    const QImage left = Load(assets::game::kTitleBar), right = Load(assets::game::kTitleBarRight);
    // The left picture is 1490 wide, so its last column, 1489, meets column 0 of the right one.
    // JPEG is lossy, so a difference of up to 16 is let through.
    for (int y = 0; y < 58; ++y)
        EXPECT_LE(ColourDistance(left.pixel(1489, y), right.pixel(0, y)), 16) << "row " << y;
}

// The JPEG buttons are opaque: their edges must match the right title-bar picture where they
// sit on it (left, top in the right picture's panel).
TEST(GameTitleBar, TextButtonsBlendIntoTheBarUnderThem)
{
    const QImage bar = Load(assets::game::kTitleBarRight);
    const struct
    {
        const char* button;
        const char* normal;
        QPoint at;
    } buttons[] = {
        {"hide", assets::game::kHide.normal, {213, 22}},
        {"refresh", assets::game::kRefresh.normal, {131, 22}},
        {"change server", assets::game::kChangeServer.normal, {70, 22}},
    };
    for (const auto& b : buttons) {
        const QImage picture = Load(b.normal);
        // Only the four corners are compared. The 76 by 20 hide button sits at (213, 22), so its
        // last pixel (75, 19) is held against the bar's pixel (288, 41).
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(picture.width() - 1, 0), QPoint(0, picture.height() - 1),
              QPoint(picture.width() - 1, picture.height() - 1)})
            EXPECT_LE(ColourDistance(picture.pixel(corner), bar.pixel(b.at + corner)), 16)
                << b.button << " at " << corner.x() << "," << corner.y();
    }
}

} // namespace
