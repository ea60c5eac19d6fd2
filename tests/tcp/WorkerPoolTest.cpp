#include "TcpTestSupport.h"
#include "platform/tcp/TIdTCPServer.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <set>
#include <unistd.h>
#include <vector>

namespace {

using namespace tcptest;
using tcp::TIdContext;
using tcp::TIdTCPServer;

// More clients at once than a pool that kept at most 16 waiting threads would keep threads for.
constexpr int BurstClients = 24;

// The kernel's ids of the threads that served connections, burst by burst.
class ServingThreads
{
public:
    void Note(int burst)
    {
        std::lock_guard lock(m_lock);
        m_bursts[burst].insert(::gettid());
    }
    std::set<pid_t> Burst(int burst)
    {
        std::lock_guard lock(m_lock);
        return m_bursts[burst];
    }

private:
    std::mutex m_lock;
    std::set<pid_t> m_bursts[2];
};

// Every client of the burst connected, served ("a" echoed) and still open together, so that
// each has a thread of its own.
std::vector<std::unique_ptr<TestClient>> Burst(std::uint16_t port)
{
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < BurstClients; ++i) {
        clients.push_back(std::make_unique<TestClient>(port));
        clients.back()->Send("a");
    }
    for (auto& client : clients)
        EXPECT_EQ(client->Receive(1), "a");
    return clients;
}

// A second burst right after a first one is served by the threads the first one made: none is
// started for it but, at most, the one that waited through the first burst without a client.
TEST(WorkerPool, ASecondBurstReusesTheThreadsOfTheFirst)
{
    ServingThreads serving;
    std::atomic<int> burst{0};
    TIdTCPServer server;
    server.OnConnect = [&](TIdContext&) { serving.Note(burst); };
    server.OnExecute = Echo;
    const auto port = Listen(server);

    Burst(port);
    ASSERT_TRUE(WaitUntil([&] { return OpenContexts(server) == 0; }));
    burst = 1;
    Burst(port);

    const auto first = serving.Burst(0), second = serving.Burst(1);
    ASSERT_EQ(first.size(), static_cast<std::size_t>(BurstClients));
    ASSERT_EQ(second.size(), static_cast<std::size_t>(BurstClients));
    std::size_t started = 0;
    for (auto tid : second)
        started += first.count(tid) == 0 ? 1 : 0;
    EXPECT_LE(started, 1u);
}

// The threads a burst made end once they have waited a while with no client, all but one.
TEST(WorkerPool, IdleThreadsEndAfterABurstButOne)
{
    TIdTCPServer server;
    server.OnExecute = Echo;
    const auto before = ThreadCount();
    const auto port = Listen(server);
    const auto listening = ThreadCount();
    EXPECT_EQ(listening, before + 1);

    auto clients = Burst(port);
    EXPECT_EQ(ThreadCount(), listening + BurstClients);
    clients.clear();
    EXPECT_TRUE(WaitUntil([&] { return ThreadCount() == listening; }));
}

} // namespace
