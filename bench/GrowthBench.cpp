// Growth of the command service with its clients: the "check" round trip and the memory of the
// program's own process with 1, 10, 100 and 1,000 clients connected to the launcher's port, on
// one start of the program and within the minute the service listens. The demo site is not
// served, so the engine has no page to load and stays quiet. The memory is the process's pages
// counted once, its resident set: unlike its PSS, other programs mapping the same libraries do
// not move it.

#include "bench/support/CommandClient.h"
#include "bench/support/Failure.h"
#include "bench/support/ProgramRun.h"
#include "bench/support/Settle.h"
#include "bench/support/Shown.h"
#include "bench/support/Sockets.h"
#include "bench/support/Stats.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int ClientCounts[] = {1, 10, 100, 1000};
constexpr int WarmUpTrips = 200;
constexpr int Trips = 2000;
constexpr int MemorySamples = 8;
constexpr auto SamplePause = std::chrono::milliseconds(125);

// The program's own memory, pages counted once (its resident set), read several times in a
// row: the median, and the spread that the engine's own activity gives it, which bounds what a
// difference of two readings can tell.
struct Reading
{
    double kib = 0;
    double spread = 0;
};

struct Step
{
    int clients = 0;
    double median = 0; // us
    double p99 = 0;
    Reading memory;
};

Reading ReadMemory(const bench::ProgramRun& run)
{
    std::vector<double> samples;
    for (int i = 0; i < MemorySamples; ++i) {
        if (i > 0)
            std::this_thread::sleep_for(SamplePause);
        samples.push_back(static_cast<double>(run.OwnMemory().unique));
    }
    return {bench::Median(samples), bench::Percentile(samples, 1) - bench::Percentile(samples, 0)};
}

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

double PerClient(const Step& step, const Reading& before)
{
    return (step.memory.kib - before.kib) / step.clients;
}

double Resolution(const Step& step, const Reading& before)
{
    return (step.memory.spread + before.spread) / step.clients;
}

void Measure()
{
    bench::RaiseFileLimit(4096);
    bench::XDisplay display;
    auto [started, shown] = bench::StartShown(KORVALIN_PROGRAM, {}, display,
                                              bench::LauncherListening(), "the launcher");
    const auto& run = *started;
    bench::WaitUntilQuiet(run);
    const auto before = ReadMemory(run);

    std::vector<int> clients;
    std::vector<Step> steps;
    for (int count : ClientCounts) {
        while (static_cast<int>(clients.size()) < count)
            clients.push_back(bench::Connect(shown.port));
        // The first client measures; the count tells when the service holds every client.
        while (bench::Check(clients.front()) != count)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        bench::WaitUntilQuiet(run);
        RoundTrips(clients.front(), count, WarmUpTrips);
        auto micros = RoundTrips(clients.front(), count, Trips);
        steps.push_back(
            {count, bench::Median(micros), bench::Percentile(micros, 0.99), ReadMemory(run)});
    }
    const double finished = run.Seconds();
    for (int fd : clients)
        ::close(fd);

    std::printf("growth with connected clients: \"check\" round trip (%d trips) and the program's "
                "own memory, pages counted once\n(its resident set; %.1f MiB before any client); "
                "KiB per client = growth since then / clients, \u00b1 what the\nspread of "
                "%d readings in a row allows:\n",
                Trips, before.kib / 1024, MemorySamples);
    std::printf("  %7s  %10s %10s  %10s  %22s\n", "clients", "median us", "p99 us", "MiB",
                "KiB per client");
    for (auto& step : steps)
        std::printf("  %7d  %10.2f %10.2f  %10.1f  %12.1f \u00b1 %7.1f\n", step.clients,
                    step.median, step.p99, step.memory.kib / 1024, PerClient(step, before),
                    Resolution(step, before));
    auto& first = steps.front();
    auto& last = steps.back();
    std::printf("  1,000 against 1: round trip median %.3fx, p99 %.3fx; KiB per client %.3fx "
                "(targets: flat within 1.5x)\n",
                last.median / first.median, last.p99 / first.p99,
                PerClient(last, before) / PerClient(first, before));
    std::printf("  (all done %.1f s after start-up; the service stops at 60 s)\n", finished);
}

} // namespace

int main()
{
    return bench::Report(Measure);
}
