// Start-up: from process start of the real program to its launcher shown with the decorated
// blank page and its command service listening, against the floor program doing the same work
// (minimal_browser --decorated: a window of the same size whose view shows about:blank decorated
// by the same three scripts) from process start to the same pixel in the same decorated colour.
// Both are measured from outside in the same way
// (spawn, then poll the X display and the process's sockets), each start cold in a fresh
// private home, alternating. The demo site is not served: the portal's address finds nothing
// listening, so the program's later portal load ends at once and costs both sides nothing.

#include "bench/support/DemoSite.h"
#include "bench/support/Failure.h"
#include "bench/support/ProgramRun.h"
#include "bench/support/Shown.h"
#include "bench/support/Sockets.h"
#include "bench/support/Stats.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int Runs = 15;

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
    int missed = 0;
    std::string lastOutput;
};

// A start that never shows the sight within this time counts as missed: the program ended, or
// (the launcher) its portal's error page came before the decorated blank page was ever drawn.
constexpr auto StartTimeout = std::chrono::seconds(10);

// One start; false when it was missed.
bool StartOnce(bench::XDisplay& display, Contender& contender, bool counted = true)
{
    bench::ProgramRun run(contender.path, contender.arguments);
    auto shown = bench::WaitUntilShown(run, display, contender.sight, StartTimeout);
    if (!shown) {
        ++contender.missed;
        contender.lastOutput = run.Output();
        return false;
    }
    if (counted)
        contender.millis.push_back(shown->seconds * 1000);
    return true;
}

void Print(const Contender& contender)
{
    std::printf("  %-24s median %7.1f ms   min %7.1f   max %7.1f", contender.label,
                bench::Median(contender.millis), bench::Percentile(contender.millis, 0),
                bench::Percentile(contender.millis, 1));
    if (contender.missed > 0)
        std::printf("   (%d more starts missed: not shown so within %lld s)", contender.missed,
                    static_cast<long long>(StartTimeout.count()));
    std::printf("\n");
}

void Measure()
{
    if (bench::Listening(bench::DemoPort)) {
        errno = EADDRINUSE;
        bench::Fail("the demo site's port must be free while start-up is measured");
    }
    bench::XDisplay display;
    Contender floor{"decorated blank page (floor)",
                    KORVALIN_MINIMAL_BROWSER,
                    {"--decorated"},
                    bench::FloorWithDecoratedPage()};
    Contender program{"korvalin launcher", KORVALIN_PROGRAM, {}, bench::LauncherWithBlankPage()};

    // One start of each first, not counted, so that both find the libraries in the page cache.
    StartOnce(display, floor, false);
    StartOnce(display, program, false);
    // Alternating, and which goes first alternates too, so that a change in the machine's load
    // touches both alike. A missed start is tried again, up to as many misses as there are runs.
    for (int round = 0; round < Runs; ++round) {
        auto& first = round % 2 == 0 ? floor : program;
        auto& second = round % 2 == 0 ? program : floor;
        for (auto* contender : {&first, &second})
            while (!StartOnce(display, *contender))
                if (contender->missed > Runs)
                    throw bench::Failure(std::string(contender->label) + " missed " +
                                         std::to_string(contender->missed) +
                                         " starts; the last one's output:\n" +
                                         contender->lastOutput);
    }

    std::printf("start-up, process start to shown, %d cold starts each (fresh private home), "
                "demo site not served:\n",
                Runs);
    Print(floor);
    Print(program);
    // Each round's pair of starts ran under the same load: their ratios too.
    std::vector<double> ratios;
    for (std::size_t i = 0; i < program.millis.size(); ++i)
        ratios.push_back(program.millis[i] / floor.millis[i]);
    std::printf("  ratio of the medians     %7.3fx (target 1.15x)\n",
                bench::Median(program.millis) / bench::Median(floor.millis));
    std::printf("  ratio in each round      median %7.3fx   min %7.3f   max %7.3f\n",
                bench::Median(ratios), bench::Percentile(ratios, 0), bench::Percentile(ratios, 1));
}

} // namespace

int main()
{
    return bench::Report(Measure);
}
