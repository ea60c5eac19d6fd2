/*
 * Measures how fast a server answers policy requests when many clients ask at once, and sets the
 * result against a floor server. PolicyRequests runs one round with a thread per client and merges
 * their timings once all threads have ended. ComparePolicy runs such rounds on the two servers in
 * turn for each client count, prints the medians and hands the per-round ratios to the targets.
 */
#include "PolicyLoad.h"

#include "CommandClient.h"
#include "Failure.h"
#include "FloorServers.h"
#include "Sockets.h"
#include "Stats.h"
#include "Targets.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>
#include <unistd.h>

namespace bench {

PolicyRound PolicyRequests(std::uint16_t port, int clients, std::chrono::milliseconds time)
{
    using Clock = std::chrono::steady_clock;
    const auto request = PolicyRequest();
    std::atomic<bool> go{false};
    Clock::time_point end;
    // Each client writes only to its own slot here and in micros; both are sized before any thread
    // starts and never grow, so no lock is needed.
    std::vector<std::exception_ptr> errors(clients);
    std::vector<std::vector<double>> micros(clients);
    std::vector<std::thread> threads;
    // Every client is started before the time begins, so that starting a thousand threads is
    // not counted against the server.
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            while (!go)
                std::this_thread::yield();
            try {
                // end is set before go and read only after go is seen true, so every client works
                // to the same deadline. A request begun before it is still finished and counted.
                while (Clock::now() < end) {
                    const auto start = Clock::now();
                    int fd = Connect(port);
                    SendAll(fd, request.data(), request.size());
                    auto reply = ReceiveUntilClosed(fd);
                    ::close(fd);
                    if (reply != PolicyReply)
                        throw Failure("a policy reply was not the 112 bytes");
                    micros[i].push_back(
                        std::chrono::duration<double, std::micro>(Clock::now() - start).count());
                }
            } catch (...) {
                // An exception leaving a thread would terminate the program, so it is kept for the
                // calling thread to rethrow after the joins.
                errors[i] = std::current_exception();
            }
        });
    end = Clock::now() + time;
    go = true;
    for (auto& thread : threads)
        thread.join();
    for (auto& error : errors)
        if (error)
            std::rethrow_exception(error);
    PolicyRound round;
    for (auto& each : micros)
        round.microsEach.insert(round.microsEach.end(), each.begin(), each.end());
    // 5000 replies in a 2 s round give 2500 per second.
    round.rate =
        static_cast<double>(round.microsEach.size()) / std::chrono::duration<double>(time).count();
    return round;
}

void ComparePolicy(std::uint16_t floorPort, std::uint16_t port, const char* name,
                   const std::vector<int>& clientCounts, int rounds, std::chrono::milliseconds time,
                   Targets& targets)
{
    std::printf("policy requests, connect-ask-read-close, %d interleaved rounds of %.1f s:\n",
                rounds, std::chrono::duration<double>(time).count());
    for (int clients : clientCounts) {
        std::vector<double> floorRates, rates, floorP99s, p99s;
        for (int round = 0; round < rounds; ++round) {
            auto first = PolicyRequests(floorPort, clients, time);
            auto second = PolicyRequests(port, clients, time);
            floorRates.push_back(first.rate);
            rates.push_back(second.rate);
            floorP99s.push_back(Percentile(first.microsEach, 0.99));
            p99s.push_back(Percentile(second.microsEach, 0.99));
        }
        std::printf("  %4d clients: blocking server (floor) %8.0f /s, p99 %8.1f us;  %s %8.0f "
                    "/s, p99 %8.1f us\n",
                    clients, Median(floorRates), Median(floorP99s), name, Median(rates),
                    Median(p99s));
        const std::string label = std::to_string(clients) + " clients, ";
        targets.AtLeast(label + "rate / floor", Ratios(rates, floorRates), 1.0);
        // The last count in the list is treated as the largest, so the list must be ascending for
        // that to hold.
        if (clients == clientCounts.back())
            targets.AtMost(label + "p99 / floor", Ratios(p99s, floorP99s), 1.1);
    }
}

} // namespace bench
