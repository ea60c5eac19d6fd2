#include "TcpTestSupport.h"

#include <fcntl.h>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace tcptest;
using tcp::TIdContext;
using tcp::TIdTCPServer;

// Echoes; "read" makes the turn wait in ReadBytes for bytes that never come, "flood" makes it
// write more than the socket can take to a client that does not read.
void StallingTurn(TIdContext& context, EventLog& log)
{
    auto& io = context.Connection().IOHandler();
    auto size = io.InputBuffer().Size();
    if (size == 0)
        return;
    auto message = Text(io.ReadBytes(size));
    if (message == "read") {
        log.Add("reading");
        io.ReadBytes(1000);
    } else if (message == "flood") {
        log.Add("flooding");
        io.Write(tcp::TIdBytes(32 << 20, 'x'));
        io.WriteBufferFlush();
    } else {
        io.Write(Bytes(message));
        io.WriteBufferFlush();
    }
}

// What the owner of the server does to stop it.
struct StopCase
{
    const char* name;
    std::function<void(std::unique_ptr<TIdTCPServer>& server)> stop;
};

void PrintTo(const StopCase& c, std::ostream* out)
{
    *out << c.name;
}

class ServerStop : public testing::TestWithParam<StopCase>
{
};

// With idle clients and two turns that wait (one for input, one for output), stopping
// closes every connection, joins every thread and releases every descriptor it opened.
TEST_P(ServerStop, ClosesEveryConnectionAndLeavesNothingBehind)
{
    const auto threads = ThreadCount();
    const auto descriptors = OpenDescriptors();
    EventLog log;
    auto server = std::make_unique<TIdTCPServer>();
    LogEvents(*server, log);
    server->OnExecute = [&log](TIdContext& context) { StallingTurn(context, log); };
    auto port = Listen(*server);

    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < 12; ++i)
        clients.push_back(std::make_unique<TestClient>(port));
    ASSERT_TRUE(log.WaitFor("connect", clients.size()));
    clients[0]->Send("read");
    clients[1]->Send("flood");
    clients[2]->Send("idle");
    EXPECT_EQ(clients[2]->Receive(4), "idle");
    ASSERT_TRUE(log.WaitFor("reading"));
    ASSERT_TRUE(log.WaitFor("flooding"));

    GetParam().stop(server);

    EXPECT_EQ(log.Count("disconnect"), clients.size());
    EXPECT_EQ(ThreadCount(), threads);
    auto open = descriptors;
    for (auto& client : clients)
        open.insert(client->Descriptor());
    EXPECT_EQ(OpenDescriptors(), open);
    for (std::size_t i = 0; i < clients.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(clients[i]->ReceiveUntilClosed().ended);
    }
}

const StopCase StopCases[] = {
    {"Deactivate", [](auto& server) { server->SetActive(false); }},
    {"DestroyWhileActive", [](auto& server) { server.reset(); }},
    {"CallersPassUnderTheLockThenDeactivate",
     [](auto& server) {
         for (auto* context : server->Contexts().LockList()) {
             auto& io = context->Connection().IOHandler();
             io.WriteBufferClear();
             io.InputBuffer().Clear();
             io.Close();
             if (context->Connection().Connected())
                 context->Connection().Disconnect();
         }
         server->Contexts().UnlockList();
         server->SetActive(false);
     }},
};

INSTANTIATE_TEST_SUITE_P(Stops, ServerStop, testing::ValuesIn(StopCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Descriptors, EverySocketTheServerOpensIsClosedOnExec)
{
    EventLog log;
    TIdTCPServer server;
    LogEvents(server, log);
    server.OnExecute = Echo;
    auto before = OpenDescriptors();
    TestClient client(Listen(server));
    ASSERT_TRUE(log.WaitFor("connect"));
    auto opened = OpenDescriptors();
    for (int fd : before)
        opened.erase(fd);
    opened.erase(client.Descriptor());
    EXPECT_GE(opened.size(), 3u) << "the listener, its stop event and the connection";
    for (int fd : opened) {
        SCOPED_TRACE(fd);
        EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    }
}

// Restores a resource limit when it goes out of scope, also when the test fails.
class LimitOverride
{
public:
    LimitOverride(int resource, rlim_t soft) : m_resource(resource)
    {
        getrlimit(resource, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = soft;
        EXPECT_EQ(setrlimit(resource, &lowered), 0);
    }
    ~LimitOverride() { setrlimit(m_resource, &m_saved); }
    LimitOverride(const LimitOverride&) = delete;
    LimitOverride& operator=(const LimitOverride&) = delete;

private:
    int m_resource;
    rlimit m_saved{};
};

// A listener that cannot accept because the process is out of descriptors reports it and
// goes on; the waiting client is served once descriptors are free again.
TEST(ListenerErrors, RunningOutOfDescriptorsIsReportedAndTheListenerGoesOn)
{
    EventLog log;
    TIdTCPServer server;
    LogEvents(server, log);
    server.OnExecute = Echo;
    auto port = Listen(server);
    TestClient client;
    {
        int lowestFree = dup(0);
        close(lowestFree);
        LimitOverride noMoreDescriptors(RLIMIT_NOFILE, static_cast<rlim_t>(lowestFree));
        client.Connect(port);
        ASSERT_TRUE(log.WaitFor("listen exception: Could not accept a connection: Too many "
                                "open files"));
    }
    ASSERT_TRUE(log.WaitFor("connect"));
    client.Send("served");
    EXPECT_EQ(client.Receive(6), "served");
}

std::size_t VirtualMemorySize()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    std::size_t kib = 0;
    while (status >> key) {
        if (key == "VmSize:") {
            status >> kib;
            break;
        }
    }
    return kib * 1024;
}

// Threads that wait until released. Starting them takes up the stacks that the C library
// keeps from threads that have ended, so that the next thread started needs a new one.
class ParkedThreads
{
public:
    explicit ParkedThreads(int count)
    {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this] { m_release.wait(); });
    }
    ~ParkedThreads()
    {
        m_released.set_value();
        for (auto& thread : m_threads)
            thread.join();
    }
    ParkedThreads(const ParkedThreads&) = delete;
    ParkedThreads& operator=(const ParkedThreads&) = delete;

private:
    std::promise<void> m_released;
    std::shared_future<void> m_release = m_released.get_future().share();
    std::vector<std::thread> m_threads;
};

// A connection whose thread cannot start (no room for its stack) is closed with no byte and
// no event, the failure is reported as a listener error and the connection open before is
// served on.
TEST(ListenerErrors, AConnectionWhoseThreadCannotStartIsClosedAndReported)
{
    EventLog log;
    TIdTCPServer server;
    LogEvents(server, log);
    server.OnExecute = Echo;
    auto port = Listen(server);
    TestClient first(port);
    first.Send("1");
    ASSERT_EQ(first.Receive(1), "1");

    TestClient second;
    {
        // The C library keeps at most 40 MiB of ended threads' stacks, five of the usual size.
        ParkedThreads cachedStacksTaken(8);
        LimitOverride noRoomForAStack(RLIMIT_AS, VirtualMemorySize() + (1 << 20));
        second.Connect(port);
        ASSERT_TRUE(log.WaitFor("listen exception: Resource temporarily unavailable"));
    }
    auto rest = second.ReceiveUntilClosed();
    EXPECT_TRUE(rest.ended);
    EXPECT_EQ(rest.bytes, "");
    first.Send("2");
    EXPECT_EQ(first.Receive(1), "2");
    EXPECT_EQ(log.Count("connect"), 1u);
    EXPECT_EQ(OpenContexts(server), 1u);
}

} // namespace
