/*
 * Drives the server's per-connection input and output through real loopback clients. Each test
 * installs a turn handler through the fixture, which also logs the events, then sends bytes and
 * waits for log entries or replies. The handlers run on the server's threads, so a test learns of
 * their progress through the locked log or its own socket. They check the buffer's size first,
 * because a turn can come before enough bytes have arrived.
 */
#include "TcpTestSupport.h"

#include <future>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>

namespace {

using namespace tcptest;
using tcp::TIdContext;
using tcp::TIdIOHandler;
using tcp::TIdTCPServer;

// A server whose turns run the given handler, with its events logged.
class ConnectionIO : public testing::Test
{
protected:
    void Serve(const std::function<void(TIdContext&, EventLog&)>& handler)
    {
        LogEvents(server, log);
        // Set before Listen, since a server without a handler refuses to activate.
        server.OnExecute = [this, handler](TIdContext& context) { handler(context, log); };
        port = Listen(server);
    }

    // Declared before the server and so destroyed after it: a server that still closes connections
    // in its destructor can log their events.
    EventLog log;
    TIdTCPServer server;
    std::uint16_t port = 0;
};

TEST_F(ConnectionIO, ReadBytesTakesExactlyTheCountAndLeavesTheRestBuffered)
{
    Serve([](TIdContext& context, EventLog& events) {
        auto& io = context.Connection().IOHandler();
        // TCP may deliver the six bytes in pieces. Starting only when all are there fixes the
        // sizes logged: 6 - 4 = 2, then 2 - 2 = 0.
        if (io.InputBuffer().Size() < 6)
            return;
        for (std::size_t count : {4, 2}) {
            auto taken = Text(io.ReadBytes(count));
            events.Add(taken + " then " + std::to_string(io.InputBuffer().Size()));
        }
    });
    TestClient client(port);
    client.Send("abcdef");
    ASSERT_TRUE(log.WaitFor("ef then 0"));
    EXPECT_EQ(log.Count("abcd then 2"), 1u);
}

TEST_F(ConnectionIO, ReadBytesWaitsWhenFewerAreBuffered)
{
    Serve([](TIdContext& context, EventLog& events) {
        auto& io = context.Connection().IOHandler();
        if (io.InputBuffer().Size() == 0)
            return;
        // Logged before the read that blocks, so the test sends "de" only once the turn has begun
        // with three bytes at most.
        events.Add("reading");
        events.Add("read " + Text(io.ReadBytes(5)));
    });
    TestClient client(port);
    client.Send("abc");
    ASSERT_TRUE(log.WaitFor("reading"));
    client.Send("de");
    EXPECT_TRUE(log.WaitFor("read abcde"));
}

TEST_F(ConnectionIO, ReadBytesRaisesWhenThePeerClosesFirst)
{
    Serve([](TIdContext& context, EventLog&) {
        auto& io = context.Connection().IOHandler();
        if (io.InputBuffer().Size() > 0)
            io.ReadBytes(10);
    });
    {
        // The client closes at the end of this block with 3 of the 10 bytes sent, so the read can
        // never be completed.
        TestClient client(port);
        ASSERT_TRUE(log.WaitFor("connect"));
        client.Send("abc");
    }
    // The exception is logged after the disconnect, so the list is complete once it shows up.
    ASSERT_TRUE(log.WaitFor("exception: Connection closed gracefully."));
    EXPECT_EQ(log.Events(), (std::vector<std::string>{"connect", "disconnect",
                                                      "exception: Connection closed gracefully."}));
}

TEST_F(ConnectionIO, WriteSendsAllOfALargeBlock)
{
    tcp::TIdBytes block(8 << 20);
    // i * 7 alone repeats every 256 bytes; i / 4096 adds one more per 4 KiB, so neighbouring pages
    // differ and a lost or doubled page shows.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
    Serve([&block](TIdContext& context, EventLog&) {
        auto& io = context.Connection().IOHandler();
        if (io.InputBuffer().Size() == 0)
            return;
        // With the request gone, the next turn returns at the size check instead of sending the
        // block again.
        io.InputBuffer().Clear();
        io.Write(block);
        io.WriteBufferFlush();
    });
    TestClient client(port);
    client.Send("go");
    // Compared inside EXPECT_TRUE, so a mismatch does not print two 8 MiB strings.
    EXPECT_TRUE(client.Receive(block.size()) == Text(block));
}

TEST_F(ConnectionIO, WriteBufferClearDropsTheOutputNotSentYet)
{
    constexpr std::size_t flood = 32 << 20;
    Serve([](TIdContext& context, EventLog&) {
        auto& io = context.Connection().IOHandler();
        if (io.InputBuffer().Size() == 0)
            return;
        io.InputBuffer().Clear();
        io.Write(tcp::TIdBytes(flood, 'x'));
        io.WriteBufferClear();
        io.Write(Bytes("END"));
        io.WriteBufferFlush();
        io.Close();
    });
    TestClient client(port);
    client.Send("go");
    auto rest = client.ReceiveUntilClosed();
    ASSERT_TRUE(rest.ended);
    // Bytes already handed to the socket still arrive, so any number of x below 32 MiB is
    // accepted. The first other byte must be the E of "END", at size - 3.
    EXPECT_LT(rest.bytes.size(), flood);
    EXPECT_TRUE(rest.bytes.ends_with("END"));
    EXPECT_EQ(rest.bytes.find_first_not_of('x'), rest.bytes.size() - 3);
}

TEST_F(ConnectionIO, WriteOnAClosedConnectionRaises)
{
    Serve([](TIdContext& context, EventLog&) {
        auto& io = context.Connection().IOHandler();
        if (io.InputBuffer().Size() == 0)
            return;
        context.Connection().Disconnect();
        io.Write(Bytes("too late"));
    });
    TestClient client(port);
    client.Send("x");
    EXPECT_TRUE(log.WaitFor("exception: Not connected."));
}

// Bytes that the peer has sent stay in the socket's queue until a check moves them; one check
// moves at most 64 KiB however much is queued.
TEST_F(ConnectionIO, OneCheckMovesAtMost64KiB)
{
    const std::size_t sent = 100 * 1024;
    std::promise<void> queued;
    auto released = queued.get_future().share();
    // The connection's thread fills sizes and received without a lock; the test reads them only
    // after "all received", and the log's lock orders the two.
    std::vector<std::size_t> sizes;
    std::string received;
    Serve([&](TIdContext& context, EventLog& events) {
        auto& io = context.Connection().IOHandler();
        auto size = io.InputBuffer().Size();
        if (size == 0)
            return;
        sizes.push_back(size);
        received += Text(io.ReadBytes(size));
        if (received.size() == sent)
            events.Add("all received");
    });
    // Replaces the logging handler before any client connects. The connection stays in its connect
    // event, with no check of its input, until the promise is set; a test that ends early destroys
    // the promise, which ends the wait too.
    server.OnConnect = [released](TIdContext&) { released.wait(); };

    TestClient client(port);
    std::string message(sent, '\0');
    // 251 does not divide 64 KiB: offset 65536 holds 25, not 0, so a repeated or swapped piece
    // shows.
    for (std::size_t i = 0; i < sent; ++i)
        message[i] = static_cast<char>(i % 251);
    client.Send(message);
    // Wait until the server's side has acknowledged every byte, so all of them sit in its
    // socket's queue before the first check.
    ASSERT_TRUE(WaitUntil([&] {
        int unacknowledged = -1;
        return ioctl(client.Descriptor(), SIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0;
    }));
    queued.set_value();

    ASSERT_TRUE(log.WaitFor("all received"));
    EXPECT_EQ(received, message);
    ASSERT_FALSE(sizes.empty());
    // Of the 102400 bytes the first turn must see 65536, which leaves 36864 for later ones.
    EXPECT_EQ(sizes.front(), TIdIOHandler::MaxBytesPerRead);
    for (auto size : sizes)
        EXPECT_LE(size, TIdIOHandler::MaxBytesPerRead);
}

} // namespace
