/*
 * Checks the choice of display platform from a table of sessions. A fake probe stands in for the X
 * server, so no display is needed, and it records each display it is asked about.
 */
#include "app/DisplayPlatform.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using display_platform::ChoosePlatform;
using display_platform::Session;

struct PlatformCase
{
    const char* name;
    Session session;
    bool xServerAnswers;
    std::optional<std::string> expected;
    bool xServerAsked;
};

// Where no question is expected the probe would answer true, so a result of nullopt there cannot
// come from a refused X server.
const PlatformCase kCases[] = {
    {"PlainX11", {"", "", ":0"}, true, std::nullopt, false},
    {"WaylandWithXWayland", {"", "wayland-0", ":0"}, true, "xcb", true},
    {"WaylandWithAnXServerThatDoesNotAnswer", {"", "wayland-0", ":0"}, false, std::nullopt, true},
    {"WaylandAlone", {"", "wayland-0", ""}, true, std::nullopt, false},
    {"NeitherDisplay", {"", "", ""}, true, std::nullopt, false},
    {"UsersWaylandChoiceStays", {"wayland", "wayland-0", ":0"}, true, std::nullopt, false},
    {"UsersOffscreenChoiceStays", {"offscreen", "", ":0"}, true, std::nullopt, false},
    {"UsersX11ChoiceStaysTheirs", {"xcb", "wayland-0", ":0"}, true, std::nullopt, false},
};

TEST(ChoosePlatform, RunsOnXWhereAnXServerAnswersAndLeavesTheUsersChoice)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> asked;
        const auto chosen = ChoosePlatform(c.session, [&](const std::string& display) {
            asked.push_back(display);
            return c.xServerAnswers;
        });
        EXPECT_EQ(chosen, c.expected);
        // Comparing the whole list checks that the probe ran exactly once, with the session's own
        // display such as ":0", or not at all.
        EXPECT_EQ(asked, c.xServerAsked ? std::vector<std::string>{c.session.display}
                                        : std::vector<std::string>{});
    }
}

} // namespace
