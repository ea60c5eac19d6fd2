/*
 * Starts a program and times how long it takes until it is visibly ready. A Sight says what ready
 * means: a window of a given title and size, optionally a pixel of a given colour in it, and
 * optionally a listening port. WaitUntilShown polls the run and the display until all of these
 * have been met, and StartShown repeats the start when that fails.
 */
#include "Shown.h"

#include "Failure.h"

#include <thread>

namespace bench {
namespace {

constexpr auto PollPause = std::chrono::milliseconds(2);

// The launcher's layout: window size and where the visible part of its browser begins.
constexpr int LauncherWidth = 1280, LauncherHeight = 768;
constexpr int BrowserLeft = 429, BrowserTop = 280;

// Qt shows a window's title followed by " — " and the application's display name when the two
// differ; either form counts.
bool TitleMatches(const std::string& shown, const std::string& title)
{
    // The separator is part of the prefix, so "Minimal browser 2" does not pass for "Minimal
    // browser".
    return shown == title || shown.rfind(title + " \u2014 ", 0) == 0;
}

} // namespace

Sight LauncherWithPortal()
{
    return {"Korvalin",
            LauncherWidth,
            LauncherHeight,
            BrowserLeft + PortalPixelX,
            BrowserTop + PortalPixelY,
            PortalColour,
            true};
}

Sight LauncherListening()
{
    auto sight = LauncherWithPortal();
    // Without a colour, finding the window is enough and no pixel is read.
    sight.colour.reset();
    return sight;
}

Sight FloorWithPortal()
{
    auto sight = LauncherWithPortal();
    sight.title = "Minimal browser";
    sight.listens = false;
    return sight;
}

Sight FloorWithBlankPage(int width, int height)
{
    return {"Minimal browser", width, height, width / 2, height / 2, Rgb{0xff, 0xff, 0xff}, false};
}

std::optional<Shown> WaitUntilShown(const ProgramRun& run, XDisplay& display, const Sight& sight,
                                    std::chrono::milliseconds timeout)
{
    Shown shown;
    bool painted = false;
    double paintedAt = 0, listeningAt = 0;
    const double limit = std::chrono::duration<double>(timeout).count();
    // The limit counts from the spawn, not from this call. A program that ends early stops the
    // wait at once.
    while (run.Seconds() < limit && run.Running()) {
        if (shown.window == 0)
            for (auto& window : display.WindowsOf(run.Pid()))
                if (TitleMatches(window.title, sight.title) && window.width == sight.width &&
                    window.height == sight.height)
                    shown.window = window.id;
        if (shown.window != 0 && !painted) {
            auto pixel = sight.colour ? display.Pixel(shown.window, sight.x, sight.y) : Rgb{};
            if (!sight.colour || (pixel && pixel->Near(*sight.colour))) {
                painted = true;
                paintedAt = run.Seconds();
            }
        }
        if (sight.listens && shown.port == 0)
            if (auto port = run.ListeningPort(LauncherFirstPort)) {
                shown.port = *port;
                listeningAt = run.Seconds();
            }
        if (painted && (!sight.listens || shown.port != 0)) {
            // The two can come in either order: painted at 1.2 s and listening at 0.9 s gives 1.2
            // s.
            shown.seconds = std::max(paintedAt, listeningAt);
            return shown;
        }
        std::this_thread::sleep_for(PollPause);
    }
    return std::nullopt;
}

ShownRun StartShown(const std::string& path, const std::vector<std::string>& arguments,
                    XDisplay& display, const Sight& sight, const std::string& what)
{
    constexpr int Attempts = 3;
    for (int attempt = 1;; ++attempt) {
        // A failed run is destroyed at the end of its pass, so its processes are killed and its
        // home removed before the next start; the last one still exists when Fail reads its
        // output.
        auto run = std::make_unique<ProgramRun>(path, arguments);
        if (auto shown = WaitUntilShown(*run, display, sight, std::chrono::seconds(10)))
            return {std::move(run), *shown};
        if (attempt == Attempts)
            Fail(*run, what + " was not shown in " + std::to_string(Attempts) + " starts");
    }
}

} // namespace bench
