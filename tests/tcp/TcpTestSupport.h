#pragma once

#include "platform/tcp/TIdTCPServer.h"
#include "support/Loopback.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tcptest {

using namespace std::chrono_literals;

// Long enough for a loaded machine; a test waits this long only when it is about to fail.
constexpr auto Patience = 20s;

// The shared loopback client with each step checked: a step that fails fails the test. Every
// wait is bounded by Patience.
class TestClient
{
public:
    explicit TestClient(std::uint16_t port);
    // A socket not yet connected, for tests that must create it before connecting.
    TestClient() = default;
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    void Connect(std::uint16_t port);
    void Send(std::string_view bytes);
    // Exactly count bytes; fails the test if they do not come.
    std::string Receive(std::size_t count);
    // Everything up to the end of the stream. ended is false when the stream did not end
    // within Patience.
    struct Rest
    {
        std::string bytes;
        bool ended = false;
    };
    Rest ReceiveUntilClosed();
    void Close() { m_client.Close(); }
    int Descriptor() const { return m_client.Descriptor(); }

private:
    testkit::LoopbackClient m_client;
};

// The events a server reports, in order, as text; tests wait on it.
class EventLog
{
public:
    void Add(std::string event);
    std::vector<std::string> Events() const;
    std::size_t Count(const std::string& event) const;
    // Waits until event has been logged count times; false when that did not happen in time.
    bool WaitFor(const std::string& event, std::size_t count = 1) const;

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_events;
};

// Logs "connect", "disconnect", "exception: <message>" and "listen exception: <message>".
void LogEvents(tcp::TIdTCPServer& server, EventLog& log);

// Echoes whatever is buffered, as the loopback handlers do with text they do not know.
void Echo(tcp::TIdContext& context);

// One binding on 127.0.0.1 with a port of the system's choice; activates and returns the port.
std::uint16_t Listen(tcp::TIdTCPServer& server);

std::size_t OpenContexts(tcp::TIdTCPServer& server);

// Checks condition again and again until it holds; false when it did not within Patience.
bool WaitUntil(const std::function<bool()>& condition);

std::size_t ThreadCount();
std::set<int> OpenDescriptors();

tcp::TIdBytes Bytes(std::string_view text);
std::string Text(const tcp::TIdBytes& bytes);

// A socket listening on 127.0.0.1 at a port of the system's choice, as another program holds
// one; with reuseAddress it sets SO_REUSEADDR first, as many servers do.
class PortHolder
{
public:
    // Holds port, or a port of the system's choice when it is 0; Holds() tells whether it could.
    explicit PortHolder(bool reuseAddress, std::uint16_t port = 0);
    ~PortHolder();
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;
    std::uint16_t Port() const { return m_port; }
    bool Holds() const { return m_port != 0; }

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

} // namespace tcptest
