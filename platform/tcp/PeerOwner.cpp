#include "PeerOwner.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <sys/socket.h>
#include <system_error>

namespace tcp {
namespace {

struct Request
{
    nlmsghdr header;
    inet_diag_req_v2 body;
};

// A request about TCP sockets of the family in the given states; the caller names the sockets.
Request TcpRequest(int family, std::uint32_t states, std::uint16_t flags)
{
    Request request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.header.nlmsg_flags = flags;
    request.body.sdiag_family = static_cast<__u8>(family);
    request.body.sdiag_protocol = IPPROTO_TCP;
    request.body.idiag_states = states;
    request.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    return request;
}

std::string ErrorText(const char* what, int error)
{
    return std::string(what) + ": " + std::strerror(error);
}

// Numbers the request as the next of the socket's and sends it to the kernel; the error text,
// empty when it went.
std::string Send(int netlink, unsigned& sequence, Request& request)
{
    request.header.nlmsg_seq = ++sequence;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    ssize_t sent;
    do
        sent = ::sendto(netlink, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel),
                        sizeof kernel);
    while (sent < 0 && errno == EINTR);
    return sent < 0 ? ErrorText("socket diagnostics refused the request", errno) : std::string();
}

// Either the diagnostics of the socket that was asked for, or the error the kernel answered with
// (ENOENT: no such socket).
struct Answer
{
    int error = 0;
    inet_diag_msg socket{};
};

// Whether this end is still one of an open connection, and so in the kernel's tables; a peer
// that has reset the connection takes it out of them.
bool IsOpenConnection(int connection)
{
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(connection, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return false;
    return info.tcpi_state == TCP_ESTABLISHED || info.tcpi_state == TCP_CLOSE_WAIT;
}

// Whether a listener bound to this address keeps 127.0.0.1 at the same port from being bound.
bool ClashesWithLoopback(const inet_diag_msg& socket)
{
    const auto* words = socket.id.idiag_src; // network order
    if (socket.idiag_family == AF_INET)
        return words[0] == htonl(INADDR_LOOPBACK) || words[0] == htonl(INADDR_ANY);
    const bool any = words[0] == 0 && words[1] == 0 && words[2] == 0 && words[3] == 0;
    const bool mappedLoopback = words[0] == 0 && words[1] == 0 && words[2] == htonl(0xffff) &&
                                words[3] == htonl(INADDR_LOOPBACK);
    return any || mappedLoopback;
}

// The payload after a message's header: NLMSG_DATA, without the macro's C cast.
const void* Payload(const nlmsghdr* header)
{
    return reinterpret_cast<const char*>(header) + NLMSG_HDRLEN;
}

// The error a message of type NLMSG_ERROR carries, as a positive errno value.
int ErrorOf(const nlmsghdr* header)
{
    nlmsgerr error{};
    std::memcpy(&error, Payload(header), sizeof error);
    return -error.error;
}

} // namespace

PeerOwnerLookup::PeerOwnerLookup()
    : m_netlink(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG))
{
    if (m_netlink.IsOpen())
        return;
    const int error = errno;
    if (error == EMFILE || error == ENFILE || error == ENOMEM || error == ENOBUFS)
        throw std::system_error(error, std::system_category(), "Could not open a socket");
    m_openError = ErrorText("no socket diagnostics", error);
}

PeerOwner PeerOwnerLookup::OwnerOfPeer(int connection, const sockaddr_in& peer)
{
    PeerOwner unavailable;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(connection, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return {PeerOwner::Kind::NoOwner, 0, {}}; // the connection is broken already
    if (local.sin_family != AF_INET || peer.sin_family != AF_INET) {
        unavailable.error = "the connection is not IPv4";
        return unavailable;
    }
    if (!m_netlink.IsOpen()) {
        unavailable.error = m_openError;
        return unavailable;
    }

    // Asks for the socket whose own end is `from` and whose far end is `to`.
    auto ask = [this](const sockaddr_in& from, const sockaddr_in& to, Answer& answer) {
        Request request = TcpRequest(AF_INET, ~0u, NLM_F_REQUEST);
        request.body.id.idiag_sport = from.sin_port;
        request.body.id.idiag_dport = to.sin_port;
        std::memcpy(request.body.id.idiag_src, &from.sin_addr, sizeof from.sin_addr);
        std::memcpy(request.body.id.idiag_dst, &to.sin_addr, sizeof to.sin_addr);
        if (auto error = Send(m_netlink.Get(), m_sequence, request); !error.empty())
            return error;
        alignas(nlmsghdr) char reply[1024];
        for (;;) {
            auto got = ::recv(m_netlink.Get(), reply, sizeof reply, 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return ErrorText("socket diagnostics gave no answer", errno);
            auto* header = reinterpret_cast<nlmsghdr*>(reply);
            auto left = static_cast<unsigned>(got);
            for (; NLMSG_OK(header, left); header = NLMSG_NEXT(header, left)) {
                if (header->nlmsg_seq != m_sequence)
                    continue; // an answer to an earlier request
                if (header->nlmsg_type == NLMSG_ERROR &&
                    header->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr))) {
                    answer.error = ErrorOf(header);
                    return std::string();
                }
                if (header->nlmsg_type == SOCK_DIAG_BY_FAMILY &&
                    header->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
                    std::memcpy(&answer.socket, Payload(header), sizeof answer.socket);
                    return std::string();
                }
                return std::string("socket diagnostics gave an answer of an unknown kind");
            }
        }
    };

    Answer answer;
    if (auto error = ask(peer, local, answer); !error.empty()) {
        unavailable.error = error;
        return unavailable;
    }
    if (answer.error == ENOENT) {
        // Either the peer socket is gone, or the kernel has no inet_diag to answer with: the
        // connection's own end tells which.
        Answer own;
        if (auto error = ask(local, peer, own); !error.empty()) {
            unavailable.error = error;
            return unavailable;
        }
        if (own.error == 0 || !IsOpenConnection(connection))
            return {PeerOwner::Kind::NoOwner, 0, {}};
        // Neither end of an open connection is found: the kernel cannot look them up.
        unavailable.error = ErrorText("socket diagnostics cannot look up TCP sockets", own.error);
        return unavailable;
    }
    if (answer.error != 0) {
        unavailable.error = ErrorText("socket diagnostics failed", answer.error);
        return unavailable;
    }
    // A socket that no process holds has no inode. A time-wait remnant reports user 0 as well,
    // whoever owned it, so it tells nothing of its owner.
    if (answer.socket.idiag_inode == 0 && answer.socket.idiag_uid == 0)
        return {PeerOwner::Kind::NoOwner, 0, {}};
    return {PeerOwner::Kind::User, static_cast<uid_t>(answer.socket.idiag_uid), {}};
}

PeerOwner PeerOwnerLookup::OwnerOfListener(std::uint16_t port)
{
    PeerOwner unavailable;
    if (!m_netlink.IsOpen()) {
        unavailable.error = m_openError;
        return unavailable;
    }
    for (const auto family : {AF_INET, AF_INET6}) {
        Request request = TcpRequest(family, 1u << TCP_LISTEN, NLM_F_REQUEST | NLM_F_DUMP);
        request.body.id.idiag_sport = htons(port);
        if (auto error = Send(m_netlink.Get(), m_sequence, request); !error.empty()) {
            unavailable.error = error;
            return unavailable;
        }
        // The kernel answers a dump in as many messages as it takes, then NLMSG_DONE. The whole
        // answer is read, so that none of it is taken for the answer to a later request.
        std::optional<PeerOwner> found;
        for (bool done = false; !done;) {
            alignas(nlmsghdr) char reply[8192];
            auto got = ::recv(m_netlink.Get(), reply, sizeof reply, 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                unavailable.error = ErrorText("socket diagnostics gave no answer", errno);
                return unavailable;
            }
            auto* header = reinterpret_cast<nlmsghdr*>(reply);
            auto left = static_cast<unsigned>(got);
            for (; NLMSG_OK(header, left); header = NLMSG_NEXT(header, left)) {
                if (header->nlmsg_seq != m_sequence)
                    continue;
                if (header->nlmsg_type == NLMSG_DONE) {
                    done = true;
                    break;
                }
                if (header->nlmsg_type == NLMSG_ERROR) {
                    const int error = header->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr))
                                          ? ErrorOf(header)
                                          : EPROTO;
                    unavailable.error = ErrorText("socket diagnostics failed", error);
                    return unavailable;
                }
                if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
                    header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                    continue;
                inet_diag_msg socket{};
                std::memcpy(&socket, Payload(header), sizeof socket);
                if (!found && ntohs(socket.id.idiag_sport) == port && ClashesWithLoopback(socket))
                    found = PeerOwner{PeerOwner::Kind::User, socket.idiag_uid, {}};
            }
        }
        if (found)
            return *found;
    }
    return {PeerOwner::Kind::NoOwner, 0, {}};
}

} // namespace tcp
