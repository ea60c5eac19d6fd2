// Figures for the loopback TCP server component:
//  - the request-reply round trip through it, against a minimal blocking echo server in the
//    same process (the floor): median, 99th percentile and their ratios;
//  - socket-policy requests answered per second by 4, 100 and 1,000 clients at once, each
//    connecting, asking, reading the reply to the close and starting again, against a blocking
//    server that answers on its accepting thread: the rate and each request's 99th percentile;
//  - the processor time that idle connections cost.

#include "bench/support/CommandClient.h"
#include "bench/support/Failure.h"
#include "bench/support/FloorServers.h"
#include "bench/support/PolicyLoad.h"
#include "bench/support/Sockets.h"
#include "bench/support/Stats.h"
#include "bench/support/Targets.h"
#include "platform/tcp/TIdTCPServer.h"
#include "tcp/TcpTestSupport.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using bench::Connect;
using bench::Percentile;
using tcptest::Echo;
using tcptest::Listen;

constexpr std::size_t MessageSize = 32;
constexpr int WarmUpTrips = 2000;
constexpr int Rounds = 10;
constexpr int TripsPerRound = 5000;
constexpr int IdleConnections = 100;
constexpr auto IdleTime = std::chrono::seconds(2);
const std::vector<int> PolicyClients{4, 100, 1000};
constexpr int PolicyRounds = 7;
constexpr auto PolicyTime = std::chrono::milliseconds(500);

void RoundTrips(int fd, int count, std::vector<double>* micros)
{
    char request[MessageSize];
    char reply[MessageSize];
    std::memset(request, 'r', sizeof request);
    for (int i = 0; i < count; ++i) {
        auto start = Clock::now();
        bench::SendAll(fd, request, sizeof request);
        bench::ReceiveAll(fd, reply, sizeof reply);
        auto took = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        if (micros != nullptr)
            micros->push_back(took);
    }
}

void MeasureRoundTrips()
{
    bench::BlockingEchoServer floor;
    tcp::TIdTCPServer server;
    // The turn the loopback command handlers take: everything buffered is one message, answered
    // and flushed.
    server.OnExecute = Echo;
    int floorClient = Connect(floor.Port());
    int serverClient = Connect(Listen(server));

    RoundTrips(floorClient, WarmUpTrips, nullptr);
    RoundTrips(serverClient, WarmUpTrips, nullptr);
    std::vector<double> floorTrips;
    std::vector<double> serverTrips;
    // Interleaved rounds, so that a change in the machine's load touches both alike.
    for (int round = 0; round < Rounds; ++round) {
        RoundTrips(floorClient, TripsPerRound, &floorTrips);
        RoundTrips(serverClient, TripsPerRound, &serverTrips);
    }
    ::close(floorClient);
    ::close(serverClient);

    auto floorMedian = Percentile(floorTrips, 0.5);
    auto floorP99 = Percentile(floorTrips, 0.99);
    auto serverMedian = Percentile(serverTrips, 0.5);
    auto serverP99 = Percentile(serverTrips, 0.99);
    std::printf("round trip, %zu-byte request and reply, %zu trips each:\n", MessageSize,
                floorTrips.size());
    std::printf("  blocking echo (floor)  median %7.2f us   p99 %7.2f us\n", floorMedian, floorP99);
    std::printf("  TIdTCPServer           median %7.2f us   p99 %7.2f us\n", serverMedian,
                serverP99);
    std::printf("  ratio                  median %7.3fx (target 1.2x)   p99 %7.3fx (target "
                "1.5x)\n",
                serverMedian / floorMedian, serverP99 / floorP99);
}

// The command service's answer to a policy request: once the whole request is buffered, the
// reply, then the close.
void PolicyTurn(tcp::TIdContext& context)
{
    static const std::string request = bench::PolicyRequest();
    auto& io = context.Connection().IOHandler();
    if (io.InputBuffer().Size() < request.size())
        return;
    io.ReadBytes(io.InputBuffer().Size());
    io.Write(std::vector<std::uint8_t>(bench::PolicyReply.begin(), bench::PolicyReply.end()));
    io.WriteBufferFlush();
    context.Connection().Disconnect();
}

void MeasurePolicy(bench::Targets& targets)
{
    bench::RaiseFileLimit(8 * 1024);
    bench::BlockingPolicyServer floor;
    tcp::TIdTCPServer server;
    server.OnExecute = PolicyTurn;
    bench::ComparePolicy(floor.Port(), Listen(server), "TIdTCPServer", PolicyClients, PolicyRounds,
                         PolicyTime, targets);
}

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void MeasureIdleConnections()
{
    std::mutex lock;
    std::condition_variable changed;
    int firstTurns = 0;
    tcp::TIdTCPServer server;
    server.OnExecute = [&](tcp::TIdContext& context) {
        thread_local bool first = true; // each connection has a thread of its own
        if (first) {
            first = false;
            std::lock_guard guard(lock);
            ++firstTurns;
            changed.notify_all();
        }
        Echo(context);
    };
    auto port = Listen(server);
    std::vector<int> clients;
    for (int i = 0; i < IdleConnections; ++i)
        clients.push_back(Connect(port));
    {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return firstTurns == IdleConnections; });
    }

    auto before = ProcessCpuSeconds();
    std::this_thread::sleep_for(IdleTime);
    auto used = ProcessCpuSeconds() - before;

    for (int fd : clients)
        ::close(fd);
    std::printf("idle connections: %d for %.1f s: %.4f CPU-seconds for the whole process "
                "(target under 0.01)\n",
                IdleConnections, std::chrono::duration<double>(IdleTime).count(), used);
}

} // namespace

int main()
{
    return bench::ReportTargets([](bench::Targets& targets) {
        MeasureRoundTrips();
        MeasurePolicy(targets);
        MeasureIdleConnections();
    });
}
