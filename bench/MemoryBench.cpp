// Memory: the whole process tree (the program and the engine's helper processes) with the
// launcher's portal shown, and again with the game running in the game window, each against a
// floor doing the same work with bare views: one view showing the same portal at the
// launcher's browser size, and two views in one profile, one blank at the launcher's browser
// size and one showing the same game page at the game window's size. The demo site is served
// for every run. Interleaved starts, each cold in a fresh private home; every reading is taken
// once the memory has come to rest, by the same rule for all.

#include "bench/support/CommandClient.h"
#include "bench/support/DemoSite.h"
#include "bench/support/Failure.h"
#include "bench/support/ProgramRun.h"
#include "bench/support/Settle.h"
#include "bench/support/Shown.h"
#include "bench/support/Stats.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int Runs = 9;
const std::string Site = "http://127.0.0.1:" + std::to_string(KORVALIN_DEMO_PORT);
constexpr const char* PortalPage = "/portal/index.html";
constexpr const char* GamePage = "/game/index.html?server=1";
constexpr const char* GameScript = "/game/game.js";

struct Readings
{
    std::vector<double> pss; // MiB
    std::vector<double> unique;

    void Add(bench::Memory memory)
    {
        pss.push_back(memory.pss / 1024.0);
        unique.push_back(memory.unique / 1024.0);
    }
};

struct Figures
{
    Readings floorPortal, floorGame, portal, game;
    int gameWidth = 0, gameHeight = 0; // the game window's size, from the program's first run
};

// Polls the condition every ten milliseconds until it holds; false at the timeout.
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bench::Memory SettledTree(const bench::ProgramRun& run)
{
    return bench::SettledMemory([&run] { return run.TreeMemory(); });
}

// The floor showing a page of the demo site at a size, and with besideBlank a blank view beside
// it: shown once the page has been fetched and its script, if it names one, too, its view is
// no longer white, and the blank view, if any, is shown as well.
void MeasureFloorWith(bench::XDisplay& display, const bench::DemoSite& site,
                      const std::string& page, const char* script, int width, int height,
                      bool besideBlank, Readings& readings)
{
    const auto blank = bench::FloorWithBlankPage(width, height);
    std::vector<std::string> arguments{Site + page, std::to_string(width), std::to_string(height)};
    if (besideBlank)
        arguments.emplace_back("--beside-blank");
    auto [started, shown] =
        bench::StartShown(KORVALIN_MINIMAL_BROWSER, arguments, display, blank, "the floor's view");
    const auto& run = *started;
    const std::size_t views = besideBlank ? 2 : 1;
    if (!WaitFor([&, window = shown.window] {
            auto pixel = display.Pixel(window, blank.x, blank.y);
            return site.Served(page) && (script == nullptr || site.Served(script)) && pixel &&
                   !pixel->Near(blank.colour) && display.WindowsOf(run.Pid()).size() == views;
        }))
        bench::Fail(run, "the floor did not show " + page);
    readings.Add(SettledTree(run));
}

void MeasureProgram(bench::XDisplay& display, const bench::DemoSite& site, Figures& figures)
{
    const auto blank = bench::LauncherWithBlankPage();
    auto [started, shown] = bench::StartShown(KORVALIN_PROGRAM, {}, display, blank, "the launcher");
    const auto& run = *started;
    // The portal is shown once it has been fetched and has painted over the blank page.
    if (!WaitFor([&, window = shown.window] {
            auto pixel = display.Pixel(window, blank.x, blank.y);
            return site.Served(PortalPage) && pixel && !pixel->Near(blank.colour);
        }))
        bench::Fail(run, "the portal was not shown");
    figures.portal.Add(SettledTree(run));

    if (!bench::JumpTo(shown.port, std::string(Site) + GamePage))
        bench::Fail(run, "the launcher did not hand over to the game window");
    // The game runs once the launcher has gone, another window of the program is shown and
    // the game's script has been fetched.
    std::vector<bench::ShownWindow> windows;
    if (!WaitFor([&, launcher = shown.window] {
            windows = display.WindowsOf(run.Pid());
            return windows.size() == 1 && windows[0].id != launcher && site.Served(GameScript);
        }))
        bench::Fail(run, "the game window was not shown");
    figures.game.Add(SettledTree(run));
    figures.gameWidth = windows[0].width;
    figures.gameHeight = windows[0].height;
}

void MeasureFloors(bench::XDisplay& display, const bench::DemoSite& site, Figures& figures)
{
    MeasureFloorWith(display, site, PortalPage, nullptr, 709, 388, false, figures.floorPortal);
    MeasureFloorWith(display, site, GamePage, GameScript, figures.gameWidth, figures.gameHeight,
                     true, figures.floorGame);
}

void Print(const char* label, const Readings& readings)
{
    std::printf("  %-34s PSS %6.1f MiB   pages once %6.1f MiB (%.1f to %.1f)\n", label,
                bench::Median(readings.pss), bench::Median(readings.unique),
                bench::Percentile(readings.unique, 0), bench::Percentile(readings.unique, 1));
}

// The ratio of the medians, and the ratios of each round's pair of readings (taken under the
// same load), of the pages counted once; the PSS beside them.
void PrintRatio(const char* label, const Readings& readings, const Readings& floor,
                const char* target)
{
    std::vector<double> rounds;
    for (std::size_t i = 0; i < readings.unique.size(); ++i)
        rounds.push_back(readings.unique[i] / floor.unique[i]);
    std::printf("  %-30s pages once %6.3fx%s, in each round median %.3fx (%.3f to %.3f)   "
                "PSS %6.3fx\n",
                label, bench::Median(readings.unique) / bench::Median(floor.unique), target,
                bench::Median(rounds), bench::Percentile(rounds, 0), bench::Percentile(rounds, 1),
                bench::Median(readings.pss) / bench::Median(floor.pss));
}

void Measure()
{
    bench::DemoSite site;
    bench::XDisplay display;
    Figures figures;
    // The program goes first in the first round, since the floor takes the game window's size
    // from it; then the order alternates.
    for (int round = 0; round < Runs; ++round) {
        if (round % 2 == 0) {
            MeasureProgram(display, site, figures);
            MeasureFloors(display, site, figures);
        } else {
            MeasureFloors(display, site, figures);
            MeasureProgram(display, site, figures);
        }
    }
    std::printf("memory of the whole process tree at rest, median of %d cold starts each, demo "
                "site served; PSS, and the tree's\npages counted once (its resident memory as if "
                "no other process shared a page); game window %d x %d:\n",
                Runs, figures.gameWidth, figures.gameHeight);
    Print("floor: a view showing the portal", figures.floorPortal);
    Print("korvalin, portal shown", figures.portal);
    Print("floor: blank view + game view", figures.floorGame);
    Print("korvalin, game running", figures.game);
    PrintRatio("ratio portal / floor", figures.portal, figures.floorPortal, " (target 1.05x)");
    PrintRatio("ratio game / floor", figures.game, figures.floorGame, " (target 0.95x)");
}

} // namespace

int main()
{
    return bench::Report(Measure);
}
