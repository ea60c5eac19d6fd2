// The command service of the running program, on the launcher's port, within the minute it
// listens after start-up:
//  - the "check" round trip, median and 99th percentile, against a minimal blocking echo
//    server in this process (the floor);
//  - socket-policy requests answered per second by 4 and by 1,000 clients at once, each
//    connecting, asking, reading the reply to the close and starting again, and each request's
//    99th percentile, against a blocking server that answers on its accepting thread;
//  - the processor time of the program's process over a few seconds with no client, and with
//    idle clients connected.
// The demo site is not served, so the engine has no page to load and stays quiet.

#include "bench/support/CommandClient.h"
#include "bench/support/Failure.h"
#include "bench/support/FloorServers.h"
#include "bench/support/Pinning.h"
#include "bench/support/PolicyLoad.h"
#include "bench/support/ProgramRun.h"
#include "bench/support/Settle.h"
#include "bench/support/Shown.h"
#include "bench/support/Sockets.h"
#include "bench/support/Stats.h"
#include "bench/support/Targets.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int WarmUpTrips = 500;
constexpr int Rounds = 20;
constexpr int TripsPerRound = 1000;
const std::vector<int> PolicyClients{4, 1000};
constexpr int PolicyRounds = 7;
constexpr auto PolicyTime = std::chrono::milliseconds(500);
constexpr int IdleClients = 50;
constexpr auto IdleTime = std::chrono::seconds(3);

// Round trips of the request on a connection whose every reply has the given size.
void RoundTrips(int fd, const std::string& request, std::size_t replySize, int count,
                std::vector<double>* micros)
{
    std::string reply(replySize, '\0');
    for (int i = 0; i < count; ++i) {
        auto start = Clock::now();
        bench::SendAll(fd, request.data(), request.size());
        bench::ReceiveAll(fd, reply.data(), reply.size());
        if (micros != nullptr)
            micros->push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
}

void MeasureCheck(const bench::ProgramRun& run, std::uint16_t port)
{
    // The floor's thread starts pinned too, as this thread's child.
    const bench::PinnedPair pinned(run.Pid());
    bench::BlockingEchoServer floor;
    const auto request = bench::CheckRequest();
    int floorClient = bench::Connect(floor.Port());
    int programClient = bench::Connect(port);
    const auto reply = bench::CountReply(1);
    if (bench::Check(programClient) != 1)
        throw bench::Failure("\"check\" did not answer " + reply);
    RoundTrips(floorClient, request, request.size(), WarmUpTrips, nullptr);
    RoundTrips(programClient, request, reply.size(), WarmUpTrips, nullptr);
    std::vector<double> floorTrips, programTrips;
    // Interleaved rounds, so that a change in the machine's load touches both alike.
    for (int round = 0; round < Rounds; ++round) {
        RoundTrips(floorClient, request, request.size(), TripsPerRound, &floorTrips);
        RoundTrips(programClient, request, reply.size(), TripsPerRound, &programTrips);
    }
    ::close(floorClient);
    ::close(programClient);

    auto floorMedian = bench::Median(floorTrips), floorP99 = bench::Percentile(floorTrips, 0.99);
    auto median = bench::Median(programTrips), p99 = bench::Percentile(programTrips, 0.99);
    std::printf("\"check\" round trip, %zu trips each, client, floor and program on processors "
                "%d and %d:\n",
                programTrips.size(), pinned.Processors().first, pinned.Processors().second);
    std::printf("  blocking echo (floor)    median %7.2f us   p99 %7.2f us\n", floorMedian,
                floorP99);
    std::printf("  korvalin launcher        median %7.2f us   p99 %7.2f us\n", median, p99);
    std::printf("  ratio                    median %7.3fx          p99 %7.3fx\n",
                median / floorMedian, p99 / floorP99);
}

void MeasurePolicy(std::uint16_t port, bench::Targets& targets)
{
    bench::BlockingPolicyServer floor;
    bench::ComparePolicy(floor.Port(), port, "korvalin launcher", PolicyClients, PolicyRounds,
                         PolicyTime, targets);
}

double CpuOver(const bench::ProgramRun& run)
{
    auto before = run.CpuSeconds();
    std::this_thread::sleep_for(IdleTime);
    return run.CpuSeconds() - before;
}

void MeasureIdle(const bench::ProgramRun& run, std::uint16_t port)
{
    const double seconds = std::chrono::duration<double>(IdleTime).count();
    // Waits until the policy clients' connections have all left the list.
    int probe = bench::Connect(port);
    while (bench::Check(probe) != 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::close(probe);
    bench::WaitUntilQuiet(run);
    auto alone = CpuOver(run);

    std::vector<int> clients;
    for (int i = 0; i < IdleClients; ++i)
        clients.push_back(bench::Connect(port));
    // Every idle client is in the list once "check" on the last one counts them all.
    while (bench::Check(clients.back()) != IdleClients)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto idle = CpuOver(run);
    for (int fd : clients)
        ::close(fd);
    std::printf("processor time of the program's process over %.0f s (counted in ticks of "
                "10 ms):\n",
                seconds);
    std::printf("  no client                %7.3f CPU-s (%.2f%% of one processor)\n", alone,
                100 * alone / seconds);
    std::printf("  %d idle clients          %7.3f CPU-s (%.2f%% of one processor)\n", IdleClients,
                idle, 100 * idle / seconds);
}

void Measure(bench::Targets& targets)
{
    bench::XDisplay display;
    auto [started, shown] = bench::StartShown(KORVALIN_PROGRAM, {}, display,
                                              bench::LauncherListening(), "the launcher");
    const auto& run = *started;
    bench::WaitUntilQuiet(run);
    std::printf("command service on 127.0.0.1:%u, from %.1f s after start-up:\n", shown.port,
                run.Seconds());
    MeasureCheck(run, shown.port);
    MeasurePolicy(shown.port, targets);
    MeasureIdle(run, shown.port);
    std::printf("  (all done %.1f s after start-up; the service stops at 60 s)\n", run.Seconds());
}

} // namespace

int main()
{
    bench::RaiseFileLimit(8 * 1024);
    return bench::ReportTargets(Measure);
}
