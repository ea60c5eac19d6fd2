#pragma once

#include <cstdint>
#include <string_view>
#include <thread>

namespace bench {

// The reply the command service gives to a socket-policy request, 112 bytes.
constexpr std::string_view PolicyReply =
    "<?xml version=\"1.0\" ?> <cross-domain-policy> <allow-access-from domain=\"*\" "
    "to-ports=\"*\"/> </cross-domain-policy>";
static_assert(PolicyReply.size() == 112);

// The round-trip floor: one thread that accepts one connection on 127.0.0.1 and echoes it with
// blocking calls until the client closes.
class BlockingEchoServer
{
public:
    BlockingEchoServer();
    ~BlockingEchoServer();
    BlockingEchoServer(const BlockingEchoServer&) = delete;
    BlockingEchoServer& operator=(const BlockingEchoServer&) = delete;

    std::uint16_t Port() const { return m_port; }

private:
    void Run();

    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::thread m_thread;
};

// The policy floor: one thread that accepts connection after connection and, on that thread,
// reads the request, sends the policy reply and closes, until the server is destroyed.
class BlockingPolicyServer
{
public:
    BlockingPolicyServer();
    ~BlockingPolicyServer();
    BlockingPolicyServer(const BlockingPolicyServer&) = delete;
    BlockingPolicyServer& operator=(const BlockingPolicyServer&) = delete;

    std::uint16_t Port() const { return m_port; }

private:
    void Run();

    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::thread m_thread;
};

} // namespace bench
