#include "TcpTestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using namespace tcptest;
using tcp::TIdContext;
using tcp::TIdTCPServer;

// The events of one connection, each with the number of open connections that the list
// showed in it: the list holds the connection from before its connect event to after its
// disconnect event.
struct SessionCase
{
    const char* name;
    std::function<void(TestClient&)> drive;
    std::vector<std::string> expected;
};

void PrintTo(const SessionCase& c, std::ostream* out)
{
    *out << c.name;
}

class ServerEvents : public testing::TestWithParam<SessionCase>
{
protected:
    void SetUp() override
    {
        server.OnConnect = [this](TIdContext&) { Log("connect"); };
        server.OnExecute = [this](TIdContext& context) { Turn(context); };
        server.OnDisconnect = [this](TIdContext&) { Log("disconnect"); };
        server.OnException = [this](TIdContext&, const std::exception& e) {
            Log(std::string("exception ") + e.what());
        };
        port = Listen(server);
    }

    void Log(const std::string& event)
    {
        log.Add(event + " (" + std::to_string(OpenContexts(server)) + " open)");
    }

    // Echoes, except for two words: "fail" makes the turn raise, "bye" is answered and the
    // connection closed, as the policy reply is.
    void Turn(TIdContext& context)
    {
        auto& io = context.Connection().IOHandler();
        auto size = io.InputBuffer().Size();
        if (size == 0)
            return;
        auto message = Text(io.ReadBytes(size));
        Log("turn " + message);
        if (message == "fail")
            throw std::runtime_error("the turn failed");
        io.Write(Bytes(message));
        io.WriteBufferFlush();
        if (message == "bye")
            io.Close();
    }

    EventLog log;
    TIdTCPServer server;
    std::uint16_t port = 0;
};

TEST_P(ServerEvents, RunInOrder)
{
    const auto& c = GetParam();
    {
        TestClient client(port);
        // Accepted before anything else happens: a peer gone before its accept is no one's.
        ASSERT_TRUE(log.WaitFor("connect (1 open)"));
        c.drive(client);
    }
    ASSERT_TRUE(log.WaitFor(c.expected.back())) << "the session did not end";
    server.SetActive(false);
    EXPECT_EQ(log.Events(), c.expected);
}

const SessionCase SessionCases[] = {
    {"NormalSession",
     [](TestClient& client) {
         client.Send("ping");
         EXPECT_EQ(client.Receive(4), "ping");
     },
     {"connect (1 open)", "turn ping (1 open)", "disconnect (1 open)"}},
    {"PeerClosesAtOnce", [](TestClient&) {}, {"connect (1 open)", "disconnect (1 open)"}},
    {"ErrorInATurn",
     [](TestClient& client) {
         client.Send("fail");
         auto rest = client.ReceiveUntilClosed();
         EXPECT_TRUE(rest.ended);
         EXPECT_EQ(rest.bytes, "");
     },
     {"connect (1 open)", "turn fail (1 open)", "disconnect (1 open)",
      "exception the turn failed (0 open)"}},
    {"HandlerClosesAfterItsReply",
     [](TestClient& client) {
         client.Send("bye");
         auto rest = client.ReceiveUntilClosed();
         EXPECT_TRUE(rest.ended);
         EXPECT_EQ(rest.bytes, "bye");
     },
     {"connect (1 open)", "turn bye (1 open)", "disconnect (1 open)"}},
};

INSTANTIATE_TEST_SUITE_P(Sessions, ServerEvents, testing::ValuesIn(SessionCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A handler that returns at once on an empty buffer is called once per arrival of bytes, not
// again and again while the connection is idle.
TEST(ServerTurns, AnIdleConnectionTakesOneTurnPerArrival)
{
    EventLog log;
    TIdTCPServer server;
    server.OnExecute = [&log](TIdContext& context) {
        log.Add("turn " + std::to_string(context.Connection().IOHandler().InputBuffer().Size()));
        Echo(context);
    };
    TestClient client(Listen(server));
    ASSERT_TRUE(log.WaitFor("turn 0"));
    client.Send("a");
    EXPECT_EQ(client.Receive(1), "a");
    client.Send("b");
    EXPECT_EQ(client.Receive(1), "b");
    server.SetActive(false);
    EXPECT_EQ(log.Events(), (std::vector<std::string>{"turn 0", "turn 1", "turn 1"}));
}

// The next turn comes at once while the handler works through the buffer, and waits for new
// bytes once it takes nothing.
TEST(ServerTurns, AHandlerThatTakesPartOfTheBufferIsCalledForTheRest)
{
    EventLog log;
    TIdTCPServer server;
    server.OnExecute = [&log](TIdContext& context) {
        auto& io = context.Connection().IOHandler();
        if (io.InputBuffer().Size() >= 2)
            log.Add(Text(io.ReadBytes(2)));
        else
            log.Add("waiting");
    };
    TestClient client(Listen(server));
    ASSERT_TRUE(log.WaitFor("waiting"));
    client.Send("abcde");
    ASSERT_TRUE(log.WaitFor("waiting", 2));
    client.Send("f");
    ASSERT_TRUE(log.WaitFor("ef"));
    server.SetActive(false);
    EXPECT_EQ(log.Events(), (std::vector<std::string>{"waiting", "ab", "cd", "waiting", "ef"}));
}

TEST(ServerTurns, AHandlerThatReadsNothingDoesNotHoldAClosedConnectionOpen)
{
    EventLog log;
    TIdTCPServer server;
    LogEvents(server, log);
    server.OnExecute = [](TIdContext&) {};
    {
        TestClient client(Listen(server));
        ASSERT_TRUE(log.WaitFor("connect"));
        client.Send("unread");
    }
    EXPECT_TRUE(log.WaitFor("disconnect"));
}

TEST(ConnectionLimit, ASecondClientIsClosedWithNoByteWhileTheFirstIsServed)
{
    EventLog log;
    TIdTCPServer server;
    LogEvents(server, log);
    server.OnExecute = Echo;
    server.SetMaxConnections(1);
    auto port = Listen(server);

    TestClient first(port);
    ASSERT_TRUE(log.WaitFor("connect"));
    TestClient second(port);
    auto rest = second.ReceiveUntilClosed();
    EXPECT_TRUE(rest.ended);
    EXPECT_EQ(rest.bytes, "");
    first.Send("still here");
    EXPECT_EQ(first.Receive(10), "still here");
    EXPECT_EQ(log.Events(), std::vector<std::string>{"connect"});

    // The limit counts open connections: once the first has left the list, after its
    // disconnect event, a new one is served.
    first.Close();
    ASSERT_TRUE(WaitUntil([&] { return OpenContexts(server) == 0; }));
    TestClient third(port);
    third.Send("next");
    EXPECT_EQ(third.Receive(4), "next");
}

TEST(ConnectionLimit, ZeroMeansNoLimit)
{
    EventLog log;
    TIdTCPServer server;
    LogEvents(server, log);
    server.OnExecute = Echo;
    EXPECT_EQ(server.MaxConnections(), 0u);
    auto port = Listen(server);
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < 20; ++i)
        clients.push_back(std::make_unique<TestClient>(port));
    ASSERT_TRUE(log.WaitFor("connect", clients.size()));
    for (auto& client : clients) {
        client->Send("hi");
        EXPECT_EQ(client->Receive(2), "hi");
    }
    EXPECT_EQ(OpenContexts(server), clients.size());
}

TEST(Deactivation, ActiveReadsFalseFromConnectionThreadsWhileItRuns)
{
    EventLog log;
    TIdTCPServer server;
    server.OnConnect = [&log](TIdContext&) { log.Add("connect"); };
    server.OnExecute = Echo;
    server.OnDisconnect = [&](TIdContext&) {
        log.Add(server.Active() ? "disconnect while active" : "disconnect while stopping");
    };
    TestClient client(Listen(server));
    ASSERT_TRUE(log.WaitFor("connect"));
    server.SetActive(false);
    EXPECT_EQ(log.Events(), (std::vector<std::string>{"connect", "disconnect while stopping"}));
}

} // namespace
