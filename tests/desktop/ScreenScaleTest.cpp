#include "platform/desktop/ScreenScale.h"

#include "platform/codepage/Utf8.h"

#include <gtest/gtest.h>
#include <ostream>

namespace desktop {

void PrintTo(const ScreenRect& r, std::ostream* os)
{
    *os << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}

void PrintTo(const DesktopIcon& icon, std::ostream* os)
{
    *os << codepage::ToUtf8(icon.label) << " at " << icon.x << "," << icon.y;
}

} // namespace desktop

namespace {

using desktop::DesktopIcon;
using desktop::ScaledScreen;
using desktop::ScreenRect;

// A 3840 x 2160 screen as Qt shows it at each factor.
const ScaledScreen kUnscaled{{0, 0, 3840, 2160}, 1};
const ScaledScreen kOneAndAHalf{{0, 0, 2560, 1440}, 1.5};
const ScaledScreen kDouble{{0, 0, 1920, 1080}, 2};
// Two 1920 x 2160 monitors side by side, the left at 1.5, the right at 2: each keeps its origin,
// so the right one starts at logical 1920 although the left one is 1280 logical pixels wide.
const ScaledScreen kLeftAtOneAndAHalf{{0, 0, 1280, 1440}, 1.5};
const ScaledScreen kRightAtDouble{{1920, 0, 960, 1080}, 2};

struct IconCase
{
    const char* name;
    std::vector<ScaledScreen> screens;
    DesktopIcon device;
    DesktopIcon logical;
};

void PrintTo(const IconCase& c, std::ostream* os)
{
    *os << c.name;
}

class IconToLogical : public testing::TestWithParam<IconCase>
{
};

// The bubble points 50 logical pixels right of and below the icon's corner: that point must be
// the same spot on the screen as the one 50 device pixels from the icon manager's corner.
TEST_P(IconToLogical, KeepsThePointTheBubblePointsAt)
{
    EXPECT_EQ(desktop::ToLogical(GetParam().device, GetParam().screens), GetParam().logical);
}

INSTANTIATE_TEST_SUITE_P(
    Scales, IconToLogical,
    testing::Values(
        IconCase{"Unscaled", {kUnscaled}, {u"a", 64, 207}, {u"a", 64, 207}},
        // The anchor (114, 257) device is (57, 128.5) logical, rounded away from zero.
        IconCase{"Double", {kDouble}, {u"a", 64, 207}, {u"a", 7, 79}},
        IconCase{"DoubleFarCorner", {kDouble}, {u"a", 3700, 2000}, {u"a", 1825, 975}},
        // The anchor (114, 257) device is (76, 171.33) logical.
        IconCase{"OneAndAHalf", {kOneAndAHalf}, {u"a", 64, 207}, {u"a", 26, 121}},
        IconCase{"OneAndAHalfHalfway", {kOneAndAHalf}, {u"a", 1, 1}, {u"a", -16, -16}},
        IconCase{"LeftMonitorOfTwo",
                 {kLeftAtOneAndAHalf, kRightAtDouble},
                 {u"a", 100, 100},
                 {u"a", 50, 50}},
        // The anchor (2070, 150) device is 150 device pixels into the right monitor: 75 logical
        // from its logical origin 1920.
        IconCase{"RightMonitorOfTwo",
                 {kLeftAtOneAndAHalf, kRightAtDouble},
                 {u"a", 2020, 100},
                 {u"a", 1945, 25}},
        // Qt lists the screens in its own order; the one holding the anchor converts it.
        IconCase{"RightMonitorListedFirst",
                 {kRightAtDouble, kLeftAtOneAndAHalf},
                 {u"a", 100, 100},
                 {u"a", 50, 50}},
        IconCase{"OnNoScreenTheFirstConverts", {kDouble}, {u"a", 3900, 100}, {u"a", 1925, 25}},
        IconCase{"NoScreensLeftAsItIs", {}, {u"a", 64, 207}, {u"a", 64, 207}},
        IconCase{"NoSensibleFactorTakenAsUnscaled",
                 {{{0, 0, 1920, 1080}, 0}},
                 {u"a", 64, 207},
                 {u"a", 64, 207}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(IconToLogical, KeepsTheLabel)
{
    EXPECT_EQ(desktop::ToLogical({u"Korvalin 游戏", 64, 207}, {kDouble}).label, u"Korvalin 游戏");
}

struct RectCase
{
    const char* name;
    ScaledScreen screen;
    ScreenRect logical;
    ScreenRect device;
};

void PrintTo(const RectCase& c, std::ostream* os)
{
    *os << c.name;
}

class RectToDevice : public testing::TestWithParam<RectCase>
{
};

TEST_P(RectToDevice, ScalesFromTheScreensOrigin)
{
    EXPECT_EQ(desktop::ToDevice(GetParam().logical, GetParam().screen), GetParam().device);
}

INSTANTIATE_TEST_SUITE_P(
    Scales, RectToDevice,
    testing::Values(
        RectCase{"WholeScreenUnscaled", kUnscaled, {0, 0, 3840, 2160}, {0, 0, 3840, 2160}},
        RectCase{"WholeScreenDouble", kDouble, {0, 0, 1920, 1080}, {0, 0, 3840, 2160}},
        RectCase{"WholeScreenOneAndAHalf", kOneAndAHalf, {0, 0, 2560, 1440}, {0, 0, 3840, 2160}},
        // A 28-pixel panel at the bottom: 14 logical at 2.
        RectCase{"WorkAreaDouble", kDouble, {0, 0, 1920, 1066}, {0, 0, 3840, 2132}},
        // A 27-pixel panel at the top is 18 logical at 1.5.
        RectCase{"WorkAreaBelowATopPanelOneAndAHalf",
                 kOneAndAHalf,
                 {0, 18, 2560, 1422},
                 {0, 27, 3840, 2133}},
        RectCase{"RightMonitorKeepsItsOrigin",
                 kRightAtDouble,
                 {1920, 0, 960, 1080},
                 {1920, 0, 1920, 2160}},
        RectCase{
            "WithinTheRightMonitor", kRightAtDouble, {2000, 10, 100, 50}, {2080, 20, 200, 100}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(DeviceGeometry, IsTheScreensOwnRectangleInDevicePixels)
{
    EXPECT_EQ(desktop::DeviceGeometry(kLeftAtOneAndAHalf), (ScreenRect{0, 0, 1920, 2160}));
    EXPECT_EQ(desktop::DeviceGeometry(kRightAtDouble), (ScreenRect{1920, 0, 1920, 2160}));
}

} // namespace
