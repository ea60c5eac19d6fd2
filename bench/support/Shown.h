#pragma once

#include "ProgramRun.h"
#include "XDisplay.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// The command service's first port; the launcher listens there or on the next free one.
constexpr std::uint16_t LauncherFirstPort = KORVALIN_LAUNCHER_PORT;

// What "shown" means for one of the programs measured: its window is mapped under this title
// and size, and (where a colour is given) a pixel inside its browser area has the colour of the
// page it shows.
struct Sight
{
    std::string title;
    int width = 0;
    int height = 0;
    int x = 0; // the pixel, in window coordinates
    int y = 0;
    std::optional<Rgb> colour;
    bool listens = false; // and the command service listens
};

// The demo site's portal page at the launcher's browser size (705 x 384): a pixel of its own,
// in page coordinates, and its colour there. It lies in the gap between the page's two columns,
// where the body's background shows from the page's first frame on.
inline constexpr int PortalPixelX = 328, PortalPixelY = 200;
inline constexpr Rgb PortalColour{0x29, 0x0f, 0x0b};

// The launcher, its browser at 429, 280 (705 x 384) showing the demo site's portal (served on
// DemoPort), and its command service listening: every start reaches it.
Sight LauncherWithPortal();
// The launcher mapped and its command service listening, whatever its browser shows: for the
// benchmarks that do not serve the demo site.
Sight LauncherListening();
// The start-up floors (minimal_browser --portal): a window of the launcher's size, its view at
// the launcher's browser's place showing the portal, the same pixel watched for the same colour.
Sight FloorWithPortal();
// The floor program's view of that size, about:blank or before its page has painted: white.
Sight FloorWithBlankPage(int width, int height);

struct Shown
{
    double seconds = 0; // from the spawn to the first poll that saw every condition
    xcb_window_t window = 0;
    std::uint16_t port = 0; // 0 unless the sight listens
};

// Polls the display (and the process's sockets) every couple of milliseconds until the run
// is shown as the sight says. Each condition counts from the first poll that saw it. None when
// the program ends or the timeout passes first.
std::optional<Shown> WaitUntilShown(const ProgramRun& run, XDisplay& display, const Sight& sight,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(30));
// A start of a program that was shown as its sight says.
struct ShownRun
{
    std::unique_ptr<ProgramRun> run;
    Shown shown;
};

// Starts the program (with the arguments) again and again until a start is shown as the sight
// says within ten seconds, at most three times; then fails the benchmark with the last start's
// output, what naming the sight in the report.
ShownRun StartShown(const std::string& path, const std::vector<std::string>& arguments,
                    XDisplay& display, const Sight& sight, const std::string& what);

} // namespace bench
