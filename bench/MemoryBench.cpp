// Memory: the proportional set size of the whole process tree (the program and the engine's
// helper processes) with the launcher's portal shown, and again with the game running in the
// game window, against the floor program showing about:blank. The demo site is served for
// every run, the floor's included. Alternating starts, each cold in a fresh private home;
// every reading is taken once the memory has come to rest, by the same rule for all.

#include "bench/support/CommandClient.h"
#include "bench/support/DemoSite.h"
#include "bench/support/ProgramRun.h"
#include "bench/support/Settle.h"
#include "bench/support/Shown.h"
#include "bench/support/Stats.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr int Runs = 3;
constexpr const char* GameAddress = "http://127.0.0.1:18631/game/index.html?server=1";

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

[[noreturn]] void Stop(const bench::ProgramRun& run, const char* what)
{
    std::fprintf(stderr, "memory_bench: %s (after %.1f s); the program's output:\n%s\n", what,
                 run.Seconds(), run.Output().c_str());
    std::exit(1);
}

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

void MeasureFloor(bench::XDisplay& display, Readings& floor)
{
    bench::ProgramRun run(KORVALIN_MINIMAL_BROWSER);
    if (!bench::WaitUntilShown(run, display, bench::FloorWithBlankPage()))
        Stop(run, "the floor's view was not shown");
    floor.Add(SettledTree(run));
}

void MeasureProgram(bench::XDisplay& display, const bench::DemoSite& site, Readings& portal,
                    Readings& game)
{
    bench::ProgramRun run(KORVALIN_PROGRAM);
    const auto blank = bench::LauncherWithBlankPage();
    auto shown = bench::WaitUntilShown(run, display, blank);
    if (!shown)
        Stop(run, "the launcher was not shown");
    // The portal is shown once it has been fetched and has painted over the blank page.
    if (!WaitFor([&] {
            auto pixel = display.Pixel(shown->window, blank.x, blank.y);
            return site.Served("/portal/index.html") && pixel && !pixel->Near(blank.colour);
        }))
        Stop(run, "the portal was not shown");
    portal.Add(SettledTree(run));

    if (!bench::JumpTo(shown->port, GameAddress))
        Stop(run, "the launcher did not hand over to the game window");
    // The game runs once the launcher has gone, another window of the program is shown and
    // the game's script has been fetched.
    if (!WaitFor([&] {
            auto windows = display.WindowsOf(run.Pid());
            return windows.size() == 1 && windows[0].id != shown->window &&
                   site.Served("/game/game.js");
        }))
        Stop(run, "the game window was not shown");
    game.Add(SettledTree(run));
}

void Print(const char* label, const Readings& readings, const Readings* floor = nullptr,
           const char* target = nullptr)
{
    std::printf("  %-26s PSS %7.1f MiB   pages once %7.1f MiB", label,
                bench::Median(readings.pss), bench::Median(readings.unique));
    if (floor != nullptr)
        std::printf("   ratio PSS %.3fx (target %s), pages once %.3fx",
                    bench::Median(readings.pss) / bench::Median(floor->pss), target,
                    bench::Median(readings.unique) / bench::Median(floor->unique));
    std::printf("\n");
}

} // namespace

int main()
{
    bench::DemoSite site;
    bench::XDisplay display;
    Readings floor, portal, game;
    for (int round = 0; round < Runs; ++round) {
        if (round % 2 == 0) {
            MeasureFloor(display, floor);
            MeasureProgram(display, site, portal, game);
        } else {
            MeasureProgram(display, site, portal, game);
            MeasureFloor(display, floor);
        }
    }
    std::printf("memory of the whole process tree at rest, median of %d cold starts each, demo "
                "site served\n(PSS, and the tree's pages counted once: the PSS it would have if "
                "no other program shared its pages):\n",
                Runs);
    Print("minimal browser (floor)", floor);
    Print("korvalin, portal shown", portal, &floor, "1.10x");
    Print("korvalin, game running", game, &floor, "1.35x");
}
