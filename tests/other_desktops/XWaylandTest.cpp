// The program in a Wayland session that has XWayland beside it: a Weston compositor of its own
// (headless, with XWayland), XDG_SESSION_TYPE=wayland as such sessions set it, and both
// WAYLAND_DISPLAY and DISPLAY naming Weston's displays. The program must come up as an X client
// of XWayland, where its windows can be placed and shaped.
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/Wait.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testkit::ChildProcess;
using testkit::Environment;

TEST(XWayland, TheProgramRunsOnXWaylandInAWaylandSession)
{
    TempDir dir;
    const fs::path runtime = dir.path() / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    const fs::path weston_log = dir.path() / "weston.log";
    Environment session;
    session.Set("XDG_RUNTIME_DIR", runtime.string());
    session.Set("HOME", (dir.path() / "home").string());
    fs::create_directories(dir.path() / "home/Desktop");
    session.Unset("DISPLAY");
    ChildProcess weston({"weston", "--backend=headless-backend.so", "--xwayland",
                         "--socket=wayland-korvalin", "--log=" + weston_log.string()},
                        session, dir.path() / "weston.out");
    ASSERT_TRUE(weston.Started());

    // Weston names the X display it listens on for XWayland.
    std::string display;
    ASSERT_TRUE(WaitFor(
        [&] {
            std::smatch match;
            const std::string log = ReadFile(weston_log);
            if (std::regex_search(log, match, std::regex("xserver listening on display (:[0-9]+)")))
                display = match[1];
            return !display.empty() && fs::exists(runtime / "wayland-korvalin");
        },
        20s))
        << "Weston did not come up with XWayland: " << ReadFile(weston_log);

    Environment program = session;
    program.Set("WAYLAND_DISPLAY", "wayland-korvalin");
    program.Set("DISPLAY", display);
    program.Set("XDG_SESSION_TYPE", "wayland");
    program.Unset("QT_QPA_PLATFORM");
    ChildProcess korvalin({KORVALIN_BINARY_DIR "/bin/korvalin"}, program,
                          dir.path() / "korvalin.out");
    ASSERT_TRUE(korvalin.Started());

    Environment x = session;
    x.Set("DISPLAY", display);
    EXPECT_TRUE(WaitFor(
        [&] {
            const auto found = testkit::Run({"xdotool", "search", "--onlyvisible", "--name",
                                             "^Korvalin$", "getwindowgeometry", "%@"},
                                            x);
            return found.output.find("Geometry: 1280x768") != std::string::npos;
        },
        30s))
        << "the launcher is not an X window on XWayland; the program "
        << (korvalin.ExitCode() ? "has ended" : "runs") << "; its output:\n"
        << ReadFile(dir.path() / "korvalin.out");
}

} // namespace
