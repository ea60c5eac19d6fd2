#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

namespace bench {

// One round of socket-policy requests: several clients at once, each connecting, asking,
// reading the reply to the close and starting again, for the given time.
struct PolicyRound
{
    double rate = 0;                // answered per second
    std::vector<double> microsEach; // every request, connect to close
};

// Fails the benchmark when a reply is not the policy reply.
PolicyRound PolicyRequests(std::uint16_t port, int clients, std::chrono::milliseconds time);

} // namespace bench
