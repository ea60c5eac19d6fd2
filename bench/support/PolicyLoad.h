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

class Targets;

// The policy rate and each request's 99th percentile of the server on port (named name) against
// the blocking floor on floorPort, in interleaved rounds, for each number of clients; printed.
// Targets: the rate at least 1.0x the floor at every number of clients, and at the largest the
// 99th percentile at most 1.1x.
void ComparePolicy(std::uint16_t floorPort, std::uint16_t port, const char* name,
                   const std::vector<int>& clientCounts, int rounds, std::chrono::milliseconds time,
                   Targets& targets);

} // namespace bench
