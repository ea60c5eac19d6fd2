#pragma once

#include "platform/tcp/FileDescriptor.h"

#include <cstdint>
#include <netinet/in.h>
#include <string>
#include <sys/types.h>

namespace tcp {

// What the kernel tells of the socket at the other end of an accepted loopback connection.
struct PeerOwner
{
    enum class Kind
    {
        User,        // a socket of a process of user `uid`
        NoOwner,     // no process holds the socket any more (closed, or a time-wait remnant)
        Unavailable, // the lookup could not be made; `error` says why
    };
    Kind kind = Kind::Unavailable;
    uid_t uid = 0;
    std::string error;
};

// Finds the owner of a connection's peer socket through the kernel's socket diagnostics
// (NETLINK_SOCK_DIAG, inet_diag looked up by the connection's addresses and ports), which
// needs no privileges. IPv4 TCP only. One object per thread.
class PeerOwnerLookup
{
public:
    // Opens the socket it asks the kernel through; raises when the process is short of
    // descriptors or memory. A kernel without socket diagnostics makes every lookup unavailable.
    PeerOwnerLookup();
    PeerOwnerLookup(const PeerOwnerLookup&) = delete;
    PeerOwnerLookup& operator=(const PeerOwnerLookup&) = delete;

    // The owner of the socket at the other end of the connected socket `connection`, whose
    // peer address accept gave.
    PeerOwner OwnerOfPeer(int connection, const sockaddr_in& peer);

    // The owner of a socket that listens on the port where a listener on 127.0.0.1 would clash
    // with it (127.0.0.1, any IPv4 address, any IPv6 address); NoOwner when there is none.
    PeerOwner OwnerOfListener(std::uint16_t port);

private:
    FileDescriptor m_netlink;
    std::string m_openError;
    unsigned m_sequence = 0;
};

} // namespace tcp
