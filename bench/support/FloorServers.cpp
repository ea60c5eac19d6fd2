/*
 * Runs two minimal blocking servers, each on one thread, to measure other servers against. Each
 * constructor binds and listens before it starts its thread, so the port is known and a client can
 * connect as soon as the object exists. The destructors join before closing the listener, because
 * the thread's accept uses it; they differ in what ends the thread.
 */
#include "FloorServers.h"

#include "Failure.h"
#include "Sockets.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bench {
namespace {

// A listener on 127.0.0.1 with a port of the system's choice, which is written to port.
int Listen(int backlog, std::uint16_t& port)
{
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    auto address = Loopback(0);
    socklen_t length = sizeof address;
    if (listener < 0 ||
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, backlog) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        Fail("floor server");
    port = ntohs(address.sin_port);
    return listener;
}

} // namespace

BlockingEchoServer::BlockingEchoServer()
{
    m_listener = Listen(1, m_port);
    m_thread = std::thread([this] { Run(); });
}

BlockingEchoServer::~BlockingEchoServer()
{
    // Run waits for one client to connect and close, so destroying the server before that blocks
    // here.
    m_thread.join();
    ::close(m_listener);
}

void BlockingEchoServer::Run()
{
    int fd = ::accept(m_listener, nullptr, nullptr);
    char buffer[4096];
    ssize_t n;
    // send may take only part of the data: of 100 bytes with 60 taken, the next call sends 40 from
    // offset 60.
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        for (ssize_t sent = 0, m; sent < n; sent += m)
            if ((m = ::send(fd, buffer + sent, n - sent, MSG_NOSIGNAL)) <= 0)
                n = 0;
    ::close(fd);
}

BlockingPolicyServer::BlockingPolicyServer()
{
    m_listener = Listen(SOMAXCONN, m_port);
    m_thread = std::thread([this] { Run(); });
}

BlockingPolicyServer::~BlockingPolicyServer()
{
    // Wakes the accept call with an error, which ends the thread.
    ::shutdown(m_listener, SHUT_RDWR);
    m_thread.join();
    ::close(m_listener);
}

void BlockingPolicyServer::Run()
{
    int fd;
    while ((fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0) {
        char request[64];
        if (::recv(fd, request, sizeof request, 0) > 0)
            ::send(fd, PolicyReply.data(), PolicyReply.size(), MSG_NOSIGNAL);
        ::close(fd);
    }
}

} // namespace bench
