#include "PolicyLoad.h"

#include "CommandClient.h"
#include "Failure.h"
#include "FloorServers.h"
#include "Sockets.h"

#include <atomic>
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
    round.rate =
        static_cast<double>(round.microsEach.size()) / std::chrono::duration<double>(time).count();
    return round;
}

} // namespace bench
