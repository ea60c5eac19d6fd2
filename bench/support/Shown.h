#pragma once

#include "ProgramRun.h"
#include "XDisplay.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace bench {

// The command service's first port; the launcher listens there or on the next free one.
constexpr std::uint16_t LauncherFirstPort = 3581;

// What "shown" means for one of the programs measured: its window is mapped under this title
// and size, and a pixel inside its browser area has the colour of the page it shows.
struct Sight
{
    std::string title;
    int width = 0;
    int height = 0;
    int x = 0; // the pixel, in window coordinates
    int y = 0;
    Rgb colour;
    bool listens = false; // and the command service listens
};

// The launcher, its browser at 429, 280 (705 x 384) showing the blank page decorated in the
// very dark brown #0e0905, and its command service listening.
Sight LauncherWithBlankPage();
// The floor program, its view showing about:blank, white.
Sight FloorWithBlankPage();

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

} // namespace bench
