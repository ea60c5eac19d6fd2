// Memory: the whole process tree (the program and the engine's helper processes) with the
// launcher's portal shown, and again with the game running in the game window, each against
// floors doing the same work with bare views: a window of the launcher's size with one view
// showing the same portal at the place and size of the launcher's page, and two views in one
// profile, one blank at the launcher's browser size and one showing the same game page at the
// game window's size. Each floor runs bare and with the program's own engine settings
// (--same-settings). The demo site is served for every run. Interleaved starts, each cold in a
// fresh private home; every reading is taken once the memory has come to rest, by the same rule
// for all.

#include "bench/support/Chromium.h"
#include "bench/support/CommandClient.h"
#include "bench/support/DemoSite.h"
#include "bench/support/Failure.h"
#include "bench/support/ProgramRun.h"
#include "bench/support/Settle.h"
#include "bench/support/Shown.h"
#include "bench/support/Stats.h"
#include "bench/support/Targets.h"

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
    Readings floorPortal, floorPortalSame, floorGame, floorGameSame, portal, game, chromium;
    bool withChromium = false;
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

// The arguments that start the floor bare or with the program's settings.
std::vector<std::string> FloorArguments(bool sameSettings, std::vector<std::string> arguments)
{
    if (sameSettings)
        arguments.insert(arguments.begin(), "--same-settings");
    return arguments;
}

// The portal floor: shown once its view shows the portal's first pixel.
void MeasurePortalFloor(bench::XDisplay& display, bool sameSettings, Readings& readings)
{
    auto [started, shown] = bench::StartShown(
        KORVALIN_MINIMAL_BROWSER,
        FloorArguments(sameSettings, {"--portal", std::string(Site) + PortalPage}), display,
        bench::FloorWithPortal(), "the floor's portal");
    readings.Add(SettledTree(*started));
}

// The game floor: a view showing the game page at a size and a blank view beside it; shown once
// the page and its script have been fetched, its view is no longer white and the blank view is
// shown as well.
void MeasureGameFloor(bench::XDisplay& display, const bench::DemoSite& site, int width, int height,
                      bool sameSettings, Readings& readings)
{
    const auto blank = bench::FloorWithBlankPage(width, height);
    auto [started, shown] = bench::StartShown(
        KORVALIN_MINIMAL_BROWSER,
        FloorArguments(sameSettings, {std::string(Site) + GamePage, std::to_string(width),
                                      std::to_string(height), "--beside-blank"}),
        display, blank, "the floor's view");
    const auto& run = *started;
    if (!WaitFor([&, window = shown.window] {
            auto pixel = display.Pixel(window, blank.x, blank.y);
            return site.Served(GamePage) && site.Served(GameScript) && pixel &&
                   !pixel->Near(*blank.colour) && display.WindowsOf(run.Pid()).size() == 2;
        }))
        bench::Fail(run, std::string("the floor did not show ") + GamePage);
    readings.Add(SettledTree(run));
}

void MeasureProgram(bench::XDisplay& display, const bench::DemoSite& site, Figures& figures)
{
    auto [started, shown] = bench::StartShown(KORVALIN_PROGRAM, {}, display,
                                              bench::LauncherWithPortal(), "the launcher's portal");
    const auto& run = *started;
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
    MeasurePortalFloor(display, false, figures.floorPortal);
    MeasurePortalFloor(display, true, figures.floorPortalSame);
    MeasureGameFloor(display, site, figures.gameWidth, figures.gameHeight, false,
                     figures.floorGame);
    MeasureGameFloor(display, site, figures.gameWidth, figures.gameHeight, true,
                     figures.floorGameSame);
    if (figures.withChromium) {
        auto [started, shown] = bench::StartShown(
            bench::ChromiumPath, bench::ChromiumAppArguments(std::string(Site) + PortalPage),
            display, bench::ChromiumWithPortal(), "Chromium's portal");
        figures.chromium.Add(SettledTree(*started));
    }
}

void Print(const char* label, const Readings& readings)
{
    std::printf("  %-40s PSS %6.1f MiB   pages once %6.1f MiB (%.1f to %.1f)\n", label,
                bench::Median(readings.pss), bench::Median(readings.unique),
                bench::Percentile(readings.unique, 0), bench::Percentile(readings.unique, 1));
}

// The ratio of the medians of the pages counted once, and of the PSS beside them.
void PrintRatio(const char* label, const Readings& readings, const Readings& floor)
{
    std::printf("  %-44s pages once %6.3fx   PSS %6.3fx\n", label,
                bench::Median(readings.unique) / bench::Median(floor.unique),
                bench::Median(readings.pss) / bench::Median(floor.pss));
}

void Measure(bench::Targets& targets)
{
    bench::DemoSite site;
    bench::XDisplay display;
    Figures figures;
    figures.withChromium = bench::ChromiumAvailable();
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
    Print("floor, bare: the portal", figures.floorPortal);
    Print("floor, program's settings: the portal", figures.floorPortalSame);
    Print("korvalin, portal shown", figures.portal);
    if (figures.withChromium)
        Print("Chromium, app mode: the portal", figures.chromium);
    Print("floor, bare: blank view + game view", figures.floorGame);
    Print("floor, program's settings: blank + game", figures.floorGameSame);
    Print("korvalin, game running", figures.game);
    PrintRatio("portal / bare floor", figures.portal, figures.floorPortal);
    PrintRatio("game / bare floor", figures.game, figures.floorGame);
    std::printf("  ratios of each round's pair, pages counted once:\n");
    targets.AtMost("portal / floor with the program's settings",
                   bench::Ratios(figures.portal.unique, figures.floorPortalSame.unique), 1.03);
    if (figures.withChromium)
        targets.AtMost("portal / Chromium's app mode",
                       bench::Ratios(figures.portal.unique, figures.chromium.unique), 0.75);
    targets.AtMost("game / floor with the program's settings",
                   bench::Ratios(figures.game.unique, figures.floorGameSame.unique), 1.00);
}

} // namespace

int main()
{
    return bench::ReportTargets(Measure);
}
