#pragma once

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <sys/types.h>

// The tests' side of the program's loopback services: a client as a local program or a page's
// plug-in would be, and what the system says about listening sockets.
namespace testkit {

// A blocking client socket on 127.0.0.1. It reports what happened instead of failing the test,
// since a step may have to try again (the game window serves one connection at a time); every
// read has a bound.
class LoopbackClient
{
public:
    // A socket not yet connected, for tests that must make it before connecting.
    LoopbackClient();
    // Connected to the port at once; Connected() tells whether that worked.
    explicit LoopbackClient(std::uint16_t port);
    ~LoopbackClient();
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    // Connects to the port, on a fresh socket when this one has been connected or tried before.
    bool Connect(std::uint16_t port);
    bool Connected() const { return m_connected; }
    bool Send(std::string_view bytes);

    struct Reply
    {
        std::string bytes;
        bool closed = false; // the other side closed or reset the connection
    };
    // Reads until count bytes came, the other side closed, or the time is up; never more.
    Reply Read(std::size_t count, std::chrono::milliseconds timeout);
    // Reads until at least count bytes came, with whatever else arrived with them: a reply of a
    // length not known before shows all of itself.
    Reply ReadAtLeast(std::size_t count, std::chrono::milliseconds timeout);
    // Reads everything until the other side closes, within the time.
    Reply ReadUntilClosed(std::chrono::milliseconds timeout);

    void Close();
    int Descriptor() const { return m_fd; }

private:
    Reply Collect(std::size_t count, std::chrono::milliseconds timeout, bool beyondCount);

    int m_fd = -1;
    bool m_tried = false;
    bool m_connected = false;
};

// The TCP ports on 127.0.0.1 on which the process itself listens.
std::set<std::uint16_t> ListeningPorts(pid_t pid);

// Whether any process listens on 127.0.0.1 at the port.
bool SomeoneListensOn(std::uint16_t port);

} // namespace testkit
