// Start-up: from process start of the real program to the first pixel of its portal's content
// on the screen (and its command service listening), against floor programs showing the same
// portal at the same place and size (minimal_browser --portal): the bare floor, and the floor
// with the program's own engine settings (--same-settings), so that the program's own cost
// shows apart from what those settings give any program; and against Chromium's app mode on a
// fresh profile, where it is installed (support/Chromium.h). Every program is measured from outside
// in the same way (spawn, then poll the X display and the process's sockets), every start cold
// in a fresh private home, in interleaved rounds whose order turns. The demo site is served.

#include "bench/support/Chromium.h"
#include "bench/support/DemoSite.h"
#include "bench/support/Failure.h"
#include "bench/support/ProgramRun.h"
#include "bench/support/Shown.h"
#include "bench/support/Stats.h"
#include "bench/support/Targets.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int Rounds = 15;
const std::string Portal =
    "http://127.0.0.1:" + std::to_string(KORVALIN_DEMO_PORT) + "/portal/index.html";

struct Contender
{
    Contender(const char* l, const char* p, std::vector<std::string> a, bench::Sight s)
        : label(l), path(p), arguments(std::move(a)), sight(std::move(s))
    {
    }

    const char* label;
    const char* path;
    std::vector<std::string> arguments;
    bench::Sight sight;
    std::vector<double> millis;
};

// Every start shows the portal well within this time; one that does not fails the benchmark.
constexpr auto StartTimeout = std::chrono::seconds(20);

void StartOnce(bench::XDisplay& display, Contender& contender, bool counted = true)
{
    bench::ProgramRun run(contender.path, contender.arguments);
    auto shown = bench::WaitUntilShown(run, display, contender.sight, StartTimeout);
    if (!shown)
        bench::Fail(run, std::string(contender.label) + " did not show the portal");
    if (counted)
        contender.millis.push_back(shown->seconds * 1000);
}

void Print(const Contender& contender)
{
    std::printf("  %-34s median %7.1f ms   min %7.1f   max %7.1f\n", contender.label,
                bench::Median(contender.millis), bench::Percentile(contender.millis, 0),
                bench::Percentile(contender.millis, 1));
}

void Measure(bench::Targets& targets)
{
    bench::DemoSite site;
    bench::XDisplay display;
    Contender bare{
        "floor, bare", KORVALIN_MINIMAL_BROWSER, {"--portal", Portal}, bench::FloorWithPortal()};
    Contender same{"floor, the program's settings",
                   KORVALIN_MINIMAL_BROWSER,
                   {"--same-settings", "--portal", Portal},
                   bench::FloorWithPortal()};
    Contender program{"korvalin launcher", KORVALIN_PROGRAM, {}, bench::LauncherWithPortal()};
    Contender chromium{"Chromium, app mode", bench::ChromiumPath,
                       bench::ChromiumAppArguments(Portal), bench::ChromiumWithPortal()};
    std::vector<Contender*> contenders{&bare, &same, &program};
    const bool withChromium = bench::ChromiumAvailable();
    if (withChromium)
        contenders.push_back(&chromium);

    // One start of each first, not counted, so that all find the libraries in the page cache
    // and the demo site has answered once.
    for (auto* contender : contenders)
        StartOnce(display, *contender, false);
    // Each round starts every program once; which goes first turns from round to round, so
    // that a change in the machine's load touches all alike.
    for (int round = 0; round < Rounds; ++round)
        for (std::size_t i = 0; i < contenders.size(); ++i)
            StartOnce(display, *contenders[(round + i) % contenders.size()]);

    std::printf("start-up, process start to the first pixel of the portal's content on the "
                "screen, %d cold starts each\n(fresh private home), demo site served:\n",
                Rounds);
    for (auto* contender : contenders)
        Print(*contender);
    std::printf("  ratios of each round's pair:\n");
    targets.AtMost("korvalin / floor with the program's settings",
                   bench::Ratios(program.millis, same.millis), 1.10);
    if (withChromium)
        targets.AtMost("korvalin / Chromium's app mode",
                       bench::Ratios(program.millis, chromium.millis), 0.75);
    bench::PrintRatios("korvalin / bare floor", bench::Ratios(program.millis, bare.millis));
}

} // namespace

int main()
{
    return bench::ReportTargets(Measure);
}
