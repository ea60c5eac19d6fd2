#pragma once

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <sys/types.h>

// The journey's side of the program's loopback services: a client as a local program or a page's
// plug-in would be, and what the system says about listening sockets.
namespace journey {

// A blocking client socket on 127.0.0.1 that reports what happened instead of failing the test,
// since a step may have to try again (the game window serves one connection at a time).
class LoopbackClient
{
public:
    LoopbackClient() = default;
    ~LoopbackClient();
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    bool Connect(std::uint16_t port);
    bool Send(std::string_view bytes);

    struct Reply
    {
        std::string bytes;
        bool closed = false; // the other side closed the connection
    };
    // Reads until at least count bytes came, the other side closed, or the time is up.
    Reply Read(std::size_t count, std::chrono::milliseconds timeout);
    // Reads everything until the other side closes, within the time.
    Reply ReadUntilClosed(std::chrono::milliseconds timeout);

private:
    int m_fd = -1;
};

// The text as UTF-16 little-endian bytes, as the commands go on the wire.
std::string Utf16Le(std::u16string_view text);

// The TCP ports on 127.0.0.1 on which the process itself listens.
std::set<std::uint16_t> ListeningPorts(pid_t pid);

// Whether any process listens on 127.0.0.1 at the port.
bool SomeoneListensOn(std::uint16_t port);

} // namespace journey
