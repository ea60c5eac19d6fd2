#include "platform/browser/SoftwareOpenGl.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct OpenGlCase
{
    const char* name;
    browser::OpenGlFacts facts;
    bool software;
};

// A session on X with a graphics card: a render node, nothing set.
browser::OpenGlFacts Device()
{
    browser::OpenGlFacts facts;
    facts.renderNode = true;
    return facts;
}

browser::OpenGlFacts With(browser::OpenGlFacts facts, std::string browser::OpenGlFacts::*field,
                          std::string value)
{
    facts.*field = std::move(value);
    return facts;
}

browser::OpenGlFacts NoDevice()
{
    return browser::OpenGlFacts{};
}

browser::OpenGlFacts NvidiaOnly()
{
    browser::OpenGlFacts facts;
    facts.nvidiaDevice = true;
    return facts;
}

using F = browser::OpenGlFacts;

const OpenGlCase kCases[] = {
    {"RenderNodeKeepsQtsDefault", Device(), false},
    {"NvidiaDriverWithoutRenderNodeKeepsQtsDefault", NvidiaOnly(), false},
    {"NoDeviceIsSoftware", NoDevice(), true},
    {"NoDeviceOnXNamedIsSoftware", With(NoDevice(), &F::qtPlatform, "xcb"), true},
    {"NoDeviceOnXWithOptionsIsSoftware", With(NoDevice(), &F::qtPlatform, "xcb:nograb"), true},
    {"MesaToldSoftwareBesideADevice", With(Device(), &F::alwaysSoftware, "1"), true},
    {"MesaToldSoftwareInWords", With(Device(), &F::alwaysSoftware, "True"), true},
    {"MesaToldNotSoftware", With(Device(), &F::alwaysSoftware, "0"), false},
    {"MesaSwitchUnreadableLeavesItsDefault", With(Device(), &F::alwaysSoftware, "maybe"), false},
    {"GalliumLlvmpipe", With(Device(), &F::galliumDriver, "llvmpipe"), true},
    {"GalliumSoftpipe", With(Device(), &F::galliumDriver, "softpipe"), true},
    {"GalliumDeviceDriver", With(Device(), &F::galliumDriver, "radeonsi"), false},
    {"UsersOwnIntegrationKept", With(NoDevice(), &F::glIntegration, "xcb_egl"), false},
    {"WaylandNamedIsNotX", With(NoDevice(), &F::qtPlatform, "wayland"), false},
    {"WaylandDisplayWithoutPlatformIsQtsChoice", With(NoDevice(), &F::waylandDisplay, "wayland-0"),
     false},
    {"XChosenBesideWayland",
     With(With(NoDevice(), &F::waylandDisplay, "wayland-0"), &F::qtPlatform, "xcb"), true},
    {"OffscreenIsNotX", With(NoDevice(), &F::qtPlatform, "offscreen"), false},
};

class IsSoftwareOpenGlTest : public testing::TestWithParam<OpenGlCase>
{
};

TEST_P(IsSoftwareOpenGlTest, ToldBeforeAnyContext)
{
    EXPECT_EQ(browser::IsSoftwareOpenGl(GetParam().facts), GetParam().software);
}

INSTANTIATE_TEST_SUITE_P(Sessions, IsSoftwareOpenGlTest, testing::ValuesIn(kCases), CaseName());

} // namespace
