/*
 * Blocking IPv4 loopback connections for the benchmarks, and the descriptor limit that many of
 * them at once need. Connect and TryConnect hand the caller an open descriptor, which the caller
 * then owns and closes. SendAll and ReceiveAll loop until exactly the asked count has passed,
 * while ReceiveUntilClosed reads to the peer's end of stream. System call errors go to Fail,
 * except a failed connect in TryConnect, which is an answer rather than a failure.
 */
#include "Sockets.h"

#include "Failure.h"

#include <arpa/inet.h>
#include <cerrno>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bench {

sockaddr_in Loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int TryConnect(std::uint16_t port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        Fail("socket");
    auto address = Loopback(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int Connect(std::uint16_t port)
{
    int fd = TryConnect(port);
    if (fd < 0)
        Fail("connect");
    return fd;
}

void SendAll(int fd, const void* bytes, std::size_t count)
{
    auto* next = static_cast<const char*>(bytes);
    while (count > 0) {
        // MSG_NOSIGNAL makes a send to a closed peer return an error; without it SIGPIPE would by
        // default end the process. A short send is normal, so the loop moves on by n.
        auto n = ::send(fd, next, count, MSG_NOSIGNAL);
        if (n <= 0)
            Fail("send");
        next += n;
        count -= static_cast<std::size_t>(n);
    }
}

void ReceiveAll(int fd, void* bytes, std::size_t count)
{
    auto* next = static_cast<char*>(bytes);
    while (count > 0) {
        auto n = ::recv(fd, next, count, 0);
        if (n <= 0)
            Fail("recv");
        next += n;
        count -= static_cast<std::size_t>(n);
    }
}

std::string ReceiveUntilClosed(int fd)
{
    std::string bytes;
    char buffer[512];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(n));
    if (n < 0)
        Fail("recv");
    return bytes;
}

void RaiseFileLimit(std::size_t count)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        Fail("getrlimit");
    if (limit.rlim_cur >= count)
        return;
    if (limit.rlim_max < count) {
        errno = EMFILE;
        Fail("open-file hard limit too low");
    }
    // Only the soft limit moves, and no higher than the hard one, so this needs no privilege.
    limit.rlim_cur = count;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        Fail("setrlimit");
}

} // namespace bench
