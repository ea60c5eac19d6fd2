// Growth of the command service with its clients: the "check" round trip and the memory of the
// program's own process with 1, 10, 100 and 1,000 clients connected to the launcher's port, on
// one start of the program and within the minute the service listens. The demo site is not
// served, so the engine has no page to load and stays quiet.

#include "bench/support/CommandClient.h"
#include "bench/support/ProgramRun.h"
#include "bench/support/Settle.h"
#include "bench/support/Shown.h"
#include "bench/support/Sockets.h"
#include "bench/support/Stats.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int ClientCounts[] = {1, 10, 100, 1000};
constexpr int WarmUpTrips = 200;
constexpr int Trips = 2000;
constexpr auto MemoryCap = std::chrono::seconds(5);

struct Step
{
    int clients = 0;
    double median = 0; // us
    double p99 = 0;
    bench::Memory memory;
};

std::vector<double> RoundTrips(int fd, int count, int trips)
{
    const auto request = bench::CheckRequest();
    std::string reply(bench::CountReply(count).size(), '\0');
    std::vector<double> micros;
    for (int i = 0; i < trips; ++i) {
        auto start = Clock::now();
        bench::SendAll(fd, request.data(), request.size());
        bench::ReceiveAll(fd, reply.data(), reply.size());
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return micros;
}

bench::Memory Settled(const bench::ProgramRun& run)
{
    return bench::SettledMemory([&run] { return run.OwnMemory(); },
                                std::chrono::milliseconds(1500), MemoryCap);
}

double PerClientKiB(long now, long before, int clients)
{
    return static_cast<double>(now - before) / clients;
}

} // namespace

int main()
{
    bench::RaiseFileLimit(4096);
    bench::XDisplay display;
    bench::ProgramRun run(KORVALIN_PROGRAM);
    auto shown = bench::WaitUntilShown(run, display, bench::LauncherWithBlankPage());
    if (!shown) {
        std::fprintf(stderr, "growth_bench: the launcher was not shown; its output:\n%s\n",
                     run.Output().c_str());
        return 1;
    }
    bench::WaitUntilQuiet(run);
    const auto before = Settled(run);

    std::vector<int> clients;
    std::vector<Step> steps;
    for (int count : ClientCounts) {
        while (static_cast<int>(clients.size()) < count)
            clients.push_back(bench::Connect(shown->port));
        // The first client measures; the count tells when the service holds every client.
        while (bench::Check(clients.front()) != count)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        bench::WaitUntilQuiet(run);
        RoundTrips(clients.front(), count, WarmUpTrips);
        auto micros = RoundTrips(clients.front(), count, Trips);
        steps.push_back({count, bench::Median(micros), bench::Percentile(micros, 0.99),
                         Settled(run)});
    }
    const double finished = run.Seconds();
    for (int fd : clients)
        ::close(fd);

    std::printf("growth with connected clients, \"check\" round trip (%d trips) and the program's "
                "own memory (before any client: PSS %.1f MiB, pages once %.1f MiB):\n",
                Trips, before.pss / 1024.0, before.unique / 1024.0);
    std::printf("  %7s  %12s %12s  %13s %13s  %17s %17s\n", "clients", "median us", "p99 us",
                "PSS MiB", "once MiB", "PSS KiB/client", "once KiB/client");
    for (auto& step : steps)
        std::printf("  %7d  %12.2f %12.2f  %13.1f %13.1f  %17.1f %17.1f\n", step.clients,
                    step.median, step.p99, step.memory.pss / 1024.0,
                    step.memory.unique / 1024.0,
                    PerClientKiB(step.memory.pss, before.pss, step.clients),
                    PerClientKiB(step.memory.unique, before.unique, step.clients));
    auto& first = steps.front();
    auto& last = steps.back();
    std::printf("  1,000 against 1: round trip median %.3fx, p99 %.3fx; KiB per client (pages "
                "once) "
                "%.3fx (targets: flat within 1.5x)\n",
                last.median / first.median, last.p99 / first.p99,
                PerClientKiB(last.memory.unique, before.unique, last.clients) /
                    PerClientKiB(first.memory.unique, before.unique, first.clients));
    std::printf("  (all done %.1f s after start-up; the service stops at 60 s)\n", finished);
}
