/*
 * Builds the command service's requests and judges its replies; socket failures go to Fail, while
 * an unexpected reply is reported through the return value.
 */
#include "CommandClient.h"

#include "Failure.h"
#include "Sockets.h"
#include "support/Loopback.h"
#include "support/Utf16Le.h"

#include <chrono>
#include <sys/socket.h>

namespace bench {

std::string CheckRequest()
{
    return Utf16Le("check");
}

std::string CountReply(int count)
{
    return "count:" + std::to_string(count);
}

int Check(int fd)
{
    const auto request = CheckRequest();
    SendAll(fd, request.data(), request.size());
    char reply[64];
    auto n = ::recv(fd, reply, sizeof reply, 0);
    if (n <= 0)
        Fail("recv");
    const std::string text(reply, static_cast<std::size_t>(n));
    // "count:12" gives 12; a bare "count:" is turned away here because std::stoi throws on empty
    // text.
    if (text.rfind("count:", 0) != 0 || text.size() == 6)
        return -1;
    return std::stoi(text.substr(6));
}

std::string PolicyRequest()
{
    return std::string("<policy-file-request/>") + '\0';
}

bool JumpTo(std::uint16_t port, std::string_view gameAddress, int timeoutSeconds)
{
    testkit::LoopbackClient client(port);
    if (!client.Connected())
        Fail("connect");
    const std::string prefix = "client://loadgame|";
    if (!client.Send(Utf16Le("jumpto#" + prefix + prefix + std::string(gameAddress))))
        Fail("send");
    // No reply is expected: a single byte received makes the result false, even if the connection
    // then closes.
    const auto reply = client.Read(1, std::chrono::seconds(timeoutSeconds));
    return reply.closed && reply.bytes.empty();
}

} // namespace bench
