/*
 * Gathers environment variables and device nodes into plain facts, then judges from those facts
 * alone whether OpenGL can only run on the processor. The judgement itself reads neither
 * environment nor disk, so it gives the same answer for the same facts. Exclusions come first (not
 * on X, or an integration already chosen), then Mesa's variables, and last the absence of devices.
 */
#include "SoftwareOpenGl.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace browser {
namespace {

// Mesa's reading of a boolean variable: these say yes, anything else leaves its default (no).
bool MesaTrue(std::string value)
{
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    constexpr std::array<std::string_view, 5> yes{"1", "y", "yes", "t", "true"};
    return std::find(yes.begin(), yes.end(), value) != yes.end();
}

bool RunsOnX(const OpenGlFacts& facts)
{
    // Without a platform named, Qt takes X unless a Wayland display is there.
    if (facts.qtPlatform.empty())
        return facts.waylandDisplay.empty();
    // rfind from position 0 tests for a prefix, so "xcb:" followed by options counts as X, but
    // "wayland;xcb" does not.
    return facts.qtPlatform == "xcb" || facts.qtPlatform.rfind("xcb:", 0) == 0;
}

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    // A std::string must not be built from a null pointer, so an unset variable becomes an empty
    // one.
    return value ? value : "";
}

bool HasRenderNode()
{
    std::error_code error;
    // Given the error code, a /dev/dri that cannot be opened yields no entries instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error))
        if (entry.path().filename().string().rfind("renderD", 0) == 0)
            return true;
    return false;
}

} // namespace

bool IsSoftwareOpenGl(const OpenGlFacts& facts)
{
    if (!RunsOnX(facts) || !facts.glIntegration.empty())
        return false;
    if (MesaTrue(facts.alwaysSoftware))
        return true;
    constexpr std::array<std::string_view, 3> rasterisers{"llvmpipe", "softpipe", "swrast"};
    if (std::find(rasterisers.begin(), rasterisers.end(), facts.galliumDriver) != rasterisers.end())
        return true;
    return !facts.renderNode && !facts.nvidiaDevice;
}

OpenGlFacts CurrentOpenGlFacts()
{
    std::error_code error;
    return {Variable("QT_QPA_PLATFORM"),
            Variable("WAYLAND_DISPLAY"),
            Variable(kXcbGlIntegrationVariable),
            Variable("LIBGL_ALWAYS_SOFTWARE"),
            Variable("GALLIUM_DRIVER"),
            HasRenderNode(),
            std::filesystem::exists("/dev/nvidiactl", error)};
}

} // namespace browser
