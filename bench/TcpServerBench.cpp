// Figures for the loopback TCP server component:
//  - the request-reply round trip through it, against a minimal blocking echo server in the
//    same process (the floor): median, 99th percentile and their ratios;
//  - the processor time that idle connections cost.

#include "platform/tcp/TIdTCPServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t MessageSize = 32;
constexpr int WarmUpTrips = 2000;
constexpr int Rounds = 10;
constexpr int TripsPerRound = 5000;
constexpr int IdleConnections = 100;
constexpr auto IdleTime = std::chrono::seconds(2);

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "tcp_server_bench: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

sockaddr_in Loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int Connect(std::uint16_t port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    auto address = Loopback(port);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        Fail("connect");
    return fd;
}

void SendAll(int fd, const char* bytes, std::size_t count)
{
    while (count > 0) {
        auto n = ::send(fd, bytes, count, MSG_NOSIGNAL);
        if (n <= 0)
            Fail("send");
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
}

void ReceiveAll(int fd, char* bytes, std::size_t count)
{
    while (count > 0) {
        auto n = ::recv(fd, bytes, count, 0);
        if (n <= 0)
            Fail("recv");
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
}

// The floor: one thread that accepts one connection and echoes it with blocking calls.
class BlockingEchoServer
{
public:
    BlockingEchoServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        auto address = Loopback(0);
        socklen_t length = sizeof address;
        if (m_listener < 0 ||
            ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 1) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            Fail("floor server");
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~BlockingEchoServer()
    {
        m_thread.join();
        ::close(m_listener);
    }
    std::uint16_t Port() const { return m_port; }

private:
    void Run()
    {
        int fd = ::accept(m_listener, nullptr, nullptr);
        char buffer[4096];
        ssize_t n;
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
            SendAll(fd, buffer, static_cast<std::size_t>(n));
        ::close(fd);
    }

    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::thread m_thread;
};

// The component, with the turn the loopback command handlers take: everything buffered is one
// message, answered and flushed.
void EchoTurn(tcp::TIdContext& context)
{
    auto& io = context.Connection().IOHandler();
    auto size = io.InputBuffer().Size();
    if (size == 0)
        return;
    io.Write(io.ReadBytes(size));
    io.WriteBufferFlush();
}

std::uint16_t Listen(tcp::TIdTCPServer& server)
{
    server.Bindings().Clear();
    server.Bindings().Add("127.0.0.1", 0);
    server.SetActive(true);
    return server.Bindings()[0].BoundPort();
}

void RoundTrips(int fd, int count, std::vector<double>* micros)
{
    char request[MessageSize];
    char reply[MessageSize];
    std::memset(request, 'r', sizeof request);
    for (int i = 0; i < count; ++i) {
        auto start = Clock::now();
        SendAll(fd, request, sizeof request);
        ReceiveAll(fd, reply, sizeof reply);
        auto took = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        if (micros != nullptr)
            micros->push_back(took);
    }
}

double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

void MeasureRoundTrips()
{
    BlockingEchoServer floor;
    tcp::TIdTCPServer server;
    server.OnExecute = EchoTurn;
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
        EchoTurn(context);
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
    MeasureRoundTrips();
    MeasureIdleConnections();
}
