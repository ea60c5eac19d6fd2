/*
 * Plays the client's side of loopback connections and asks the kernel who listens. The three read
 * methods share Collect and differ only in how many bytes they wait for and whether they take more
 * than that. The port queries rely on Linux's /proc: ListeningPorts matches the socket inodes
 * among a process's descriptors with those in the TCP table, while SomeoneListensOn looks at the
 * table alone.
 */
#include "Loopback.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace testkit {
namespace {

struct ListeningSocket
{
    std::uint16_t port;
    std::string inode;
};

// The sockets listening on 127.0.0.1, from the kernel's table.
std::vector<ListeningSocket> LoopbackListeners()
{
    constexpr std::string_view kLoopback = "0100007F:";
    constexpr std::string_view kListen = "0A";
    std::vector<ListeningSocket> sockets;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line); // the column names
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        // The inode is the tenth field, as the two queue sizes are joined by a colon into one
        // word, and so are the two timer values.
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
            timeout >> inode;
        if (state == kListen && local.rfind(kLoopback, 0) == 0)
            sockets.push_back({static_cast<std::uint16_t>(
                                   std::stoul(local.substr(kLoopback.size()), nullptr, 16)),
                               inode});
    }
    return sockets;
}

} // namespace

LoopbackClient::LoopbackClient() : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}

// Delegating makes the socket first, so Connect finds it untried and uses it.
LoopbackClient::LoopbackClient(std::uint16_t port) : LoopbackClient()
{
    Connect(port);
}

LoopbackClient::~LoopbackClient()
{
    Close();
}

bool LoopbackClient::Connect(std::uint16_t port)
{
    // The first attempt keeps the socket the constructor made, so a descriptor the test took
    // beforehand stays valid. Any later attempt, even after a failed one, replaces the socket, and
    // Descriptor() must be asked again.
    if (m_tried || m_fd < 0) {
        Close();
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    }
    m_tried = true;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_connected =
        m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    return m_connected;
}

bool LoopbackClient::Send(std::string_view bytes)
{
    while (!bytes.empty()) {
        // One call may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a
        // connection closed by the other side a false result instead of a SIGPIPE that would end
        // the test. After false, some bytes may already have gone out.
        auto n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

LoopbackClient::Reply LoopbackClient::Read(std::size_t count, std::chrono::milliseconds timeout)
{
    return Collect(count, timeout, false);
}

LoopbackClient::Reply LoopbackClient::ReadAtLeast(std::size_t count,
                                                  std::chrono::milliseconds timeout)
{
    return Collect(count, timeout, true);
}

LoopbackClient::Reply LoopbackClient::ReadUntilClosed(std::chrono::milliseconds timeout)
{
    // No reply reaches npos bytes, so the count never ends this read.
    return Collect(std::string::npos, timeout, true);
}

void LoopbackClient::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Keeps a second Close, such as the destructor's, from closing a number that may by then
    // belong to another descriptor.
    m_fd = -1;
    m_connected = false;
}

LoopbackClient::Reply LoopbackClient::Collect(std::size_t count, std::chrono::milliseconds timeout,
                                              bool beyondCount)
{
    Reply reply;
    // One deadline for the whole read, so data trickling in does not extend it.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char chunk[65536];
    while (reply.bytes.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{m_fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) != 1)
            break;
        // With 4 of 10 bytes in hand, Read asks for at most 6 and leaves the rest in the socket
        // for the next call; ReadAtLeast asks for a full chunk and may return far more than 10.
        const auto wanted =
            beyondCount ? sizeof chunk : std::min(sizeof chunk, count - reply.bytes.size());
        const auto n = ::recv(m_fd, chunk, wanted, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Zero bytes mean an orderly close, and a reset counts as closed too. After another
            // error, closed stays false. Bytes that came earlier are returned in each case.
            reply.closed = n == 0 || errno == ECONNRESET;
            break;
        }
        reply.bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return reply;
}

std::set<std::uint16_t> ListeningPorts(pid_t pid)
{
    std::set<std::string> inodes;
    std::error_code error;
    const auto fds = std::filesystem::path("/proc") / std::to_string(pid) / "fd";
    // With the error code passed in, a process that is gone gives an empty range here, and so an
    // empty set of ports.
    for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
        auto target = std::filesystem::read_symlink(entry.path(), error).string();
        // A socket's link reads "socket:[12345]". Skipping the 8 characters before the number and
        // leaving out the bracket (14 - 9 = 5 characters) gives "12345".
        if (!error && target.rfind("socket:[", 0) == 0)
            inodes.insert(target.substr(8, target.size() - 9));
    }
    std::set<std::uint16_t> ports;
    for (const auto& socket : LoopbackListeners()) {
        if (inodes.count(socket.inode))
            ports.insert(socket.port);
    }
    return ports;
}

bool SomeoneListensOn(std::uint16_t port)
{
    for (const auto& socket : LoopbackListeners()) {
        if (socket.port == port)
            return true;
    }
    return false;
}

} // namespace testkit
