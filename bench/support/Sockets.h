#pragma once

#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <string>
#include <string_view>

namespace bench {

sockaddr_in Loopback(std::uint16_t port);

// A blocking stream connection to 127.0.0.1:port; fails the benchmark when refused.
int Connect(std::uint16_t port);
// As Connect, but -1 when nobody listens there.
int TryConnect(std::uint16_t port);

void SendAll(int fd, const void* bytes, std::size_t count);
void ReceiveAll(int fd, void* bytes, std::size_t count);
// Everything the peer sends until it closes the connection.
std::string ReceiveUntilClosed(int fd);

// Raises this process's open-file limit (and so that of the programs it starts) to at least
// count descriptors; fails when the hard limit is lower.
void RaiseFileLimit(std::size_t count);

} // namespace bench
