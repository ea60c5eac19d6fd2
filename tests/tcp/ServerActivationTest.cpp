/*
 * Checks what switching the server on does: set-ups that must fail, repeated activation, restarts
 * and several bindings. Each row of the failure table prepares a server and puts what it occupies
 * into holders. The parameterised test then compares descriptors and threads before and after the
 * attempt, and finally activates the same server on a free port. The baseline is taken after the
 * set-up, so the sockets and threads of the holders are part of it.
 */
#include "TcpTestSupport.h"
#include "support/CaseName.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace tcptest;
using tcp::TIdTCPServer;

struct ActivationFailure
{
    const char* name;
    // Sets the server up so that its activation must fail; holders keeps what it occupies.
    std::function<void(TIdTCPServer& server, std::vector<std::shared_ptr<void>>& holders)> setUp;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in place of the
// object's raw bytes.
void PrintTo(const ActivationFailure& c, std::ostream* out)
{
    *out << c.name;
}

class FailedActivation : public testing::TestWithParam<ActivationFailure>
{
};

// A failed activation raises, leaves the server inactive with nothing left open, and the
// server can still be activated afterwards (the callers move to the next port).
TEST_P(FailedActivation, RaisesAndLeavesTheServerInactive)
{
    TIdTCPServer server;
    server.OnExecute = Echo;
    // A shared_ptr<void> remembers how to delete the type it was made from, so port holders and
    // whole servers fit in one list.
    std::vector<std::shared_ptr<void>> holders;
    GetParam().setUp(server, holders);
    auto descriptors = OpenDescriptors();
    auto threads = ThreadCount();

    EXPECT_ANY_THROW(server.SetActive(true));
    EXPECT_FALSE(server.Active());
    // Covers bindings that may have been bound before a later one failed, as the first of
    // SecondBindingInUse. With NoBinding the loop does not run.
    for (std::size_t i = 0; i < server.Bindings().Count(); ++i)
        EXPECT_EQ(server.Bindings()[i].BoundPort(), 0);
    EXPECT_EQ(OpenDescriptors(), descriptors);
    EXPECT_EQ(ThreadCount(), threads);

    // The NoHandler row has cleared the handler, so it is set again; Listen likewise replaces the
    // row's bindings.
    server.OnExecute = Echo;
    TestClient client(Listen(server));
    client.Send("up");
    EXPECT_EQ(client.Receive(2), "up");
}

// The port stays taken only as long as holders keeps the object, so the list must outlive the
// activation attempt.
std::uint16_t HeldPort(std::vector<std::shared_ptr<void>>& holders, bool reuseAddress)
{
    auto holder = std::make_shared<PortHolder>(reuseAddress);
    holders.push_back(holder);
    return holder->Port();
}

const ActivationFailure ActivationFailures[] = {
    {"PortHeldByAPlainListener",
     [](TIdTCPServer& server, auto& holders) {
         server.Bindings().Add("127.0.0.1", HeldPort(holders, false));
     }},
    {"PortHeldByAListenerWithReusedAddress",
     [](TIdTCPServer& server, auto& holders) {
         server.Bindings().Add("127.0.0.1", HeldPort(holders, true));
     }},
    {"PortHeldByAnotherServer",
     [](TIdTCPServer& server, auto& holders) {
         // A running server of the same class holds the port here, so its own socket options are
         // what the second bind meets.
         auto other = std::make_shared<TIdTCPServer>();
         other->OnExecute = Echo;
         holders.push_back(other);
         server.Bindings().Add("127.0.0.1", Listen(*other));
     }},
    {"SecondBindingInUse",
     [](TIdTCPServer& server, auto& holders) {
         // Port 0 lets the system pick a free port, so the failure has to come from the second
         // binding.
         server.Bindings().Add("127.0.0.1", 0);
         server.Bindings().Add("127.0.0.1", HeldPort(holders, false));
     }},
    {"NotAnIPv4Address",
     [](TIdTCPServer& server, auto&) { server.Bindings().Add("localhost", 0); }},
    {"NoBinding", [](TIdTCPServer&, auto&) {}},
    {"NoHandler",
     [](TIdTCPServer& server, auto&) {
         // A usable binding leaves the missing handler as the one reason to fail.
         server.Bindings().Add("127.0.0.1", 0);
         server.OnExecute = nullptr;
     }},
};

INSTANTIATE_TEST_SUITE_P(Activation, FailedActivation, testing::ValuesIn(ActivationFailures),
                         CaseName());

TEST(Activation, ActivatingAnActiveServerBindsNothingNew)
{
    TIdTCPServer server;
    server.OnExecute = Echo;
    auto port = Listen(server);
    // Swaps the bindings under the running server. An activation that bound the new one would open
    // another descriptor, and one that restarted the server would lose the old port, which the
    // client then tries.
    server.Bindings().Clear();
    server.Bindings().Add("127.0.0.1", 0);
    auto descriptors = OpenDescriptors();
    server.SetActive(true);
    EXPECT_TRUE(server.Active());
    EXPECT_EQ(OpenDescriptors(), descriptors);
    TestClient client(port);
    client.Send("same");
    EXPECT_EQ(client.Receive(4), "same");
}

TEST(Activation, AStoppedServerStartsAgain)
{
    TIdTCPServer server;
    server.OnExecute = Echo;
    Listen(server);
    server.SetActive(false);
    EXPECT_FALSE(server.Active());
    EXPECT_EQ(server.Bindings()[0].BoundPort(), 0);
    // Listen puts in a fresh binding with port 0, so the second run may get another port than the
    // first.
    TestClient client(Listen(server));
    EXPECT_TRUE(server.Active());
    client.Send("again");
    EXPECT_EQ(client.Receive(5), "again");
}

// The server closing first leaves the port's connections in TIME_WAIT for a minute; a restart
// must still find its port, or every quick restart would move the clients' port.
TEST(Activation, RebindsItsPortWhileItsClosedConnectionsWaitOut)
{
    TIdTCPServer server;
    // The first turn can come before the client's bytes; the server closes once it has echoed.
    server.OnExecute = [](tcp::TIdContext& context) {
        auto& io = context.Connection().IOHandler();
        if (io.InputBuffer().Size() == 0)
            return;
        Echo(context);
        io.Close();
    };
    const auto port = Listen(server);
    {
        TestClient client(port);
        client.Send("bye");
        // Reading to the end of the stream makes the client wait for the server's close before its
        // own, which puts TIME_WAIT on the server's side of the connection.
        EXPECT_EQ(client.ReceiveUntilClosed().bytes, "bye");
    }
    server.SetActive(false);
    server.Bindings().Clear();
    // Asks for the first run's port by number; port 0 could be given any free one and would prove
    // nothing.
    server.Bindings().Add("127.0.0.1", port);
    EXPECT_NO_THROW(server.SetActive(true));
    EXPECT_EQ(server.Bindings()[0].BoundPort(), port);
}

TEST(Activation, ListensOnEveryBinding)
{
    TIdTCPServer server;
    server.OnExecute = Echo;
    server.Bindings().Add("127.0.0.1", 0);
    server.Bindings().Add("127.0.0.1", 0);
    server.SetActive(true);
    // Both bindings asked for port 0, so each listener is reached through the port it reports; the
    // trace names the index when one fails.
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        TestClient client(server.Bindings()[i].BoundPort());
        client.Send("x");
        EXPECT_EQ(client.Receive(1), "x");
    }
    EXPECT_NE(server.Bindings()[0].BoundPort(), server.Bindings()[1].BoundPort());
}

} // namespace
