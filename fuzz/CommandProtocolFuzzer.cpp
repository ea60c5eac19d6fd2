// Feeds every input to both servers' handlers as one message, as a connection's first and as a
// later one, and stops on any effects that no message may have: a reply together with a
// failure, a window action on the wrong window, balloon steps out of order, a count read more
// than once, anything but the failure for an HTTP request that opens a connection.
#include "localserver/CommandProtocol.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace localserver;

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckBalloon(const Effects& effects)
{
    // Title, text, the icon where the number is in the table, then the show; cut short only by
    // a failure, and a show never comes with one.
    std::size_t next = 0;
    for (const auto& step : effects.balloon) {
        const std::size_t index = step.index();
        Require(index >= next);
        Require(index == next || (next == 2 && index == 3));
        next = index + 1;
    }
    const bool shown =
        !effects.balloon.empty() && std::holds_alternative<ShowBalloonHint>(effects.balloon.back());
    Require(shown != effects.failure.has_value());
}

void Check(ServerRole role, const Effects& effects, int countReads, bool opens,
           std::string_view message)
{
    Require(countReads <= 1);
    if (opens && IsHttpRequestStart(message)) {
        Require(countReads == 0 && effects.failure && effects.reply.empty() && !effects.navigate &&
                effects.balloon.empty());
        return;
    }
    if (effects.failure) {
        Require(effects.reply.empty() && !effects.closeAfterReply);
    }
    if (effects.closeAfterReply)
        Require(effects.reply == kPolicyReply);
    if (effects.navigate) {
        Require(role == ServerRole::Launcher);
        Require(effects.reply.empty() && effects.balloon.empty() && !effects.failure);
    }
    if (!effects.balloon.empty()) {
        Require(role == ServerRole::GameWindow);
        Require(effects.reply.empty());
        CheckBalloon(effects);
    }
    if (!effects.failure && !effects.navigate && effects.balloon.empty()) {
        const std::string_view reply = effects.reply;
        const bool count = countReads == 1 && reply == "count:7";
        Require(count || effects.closeAfterReply ||
                reply.substr(0, kEchoPrefix.size()) == kEchoPrefix);
    }
    if (countReads == 1)
        Require(effects.reply == "count:7");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view message(reinterpret_cast<const char*>(data), size);
    for (auto role : {ServerRole::Launcher, ServerRole::GameWindow}) {
        for (bool opens : {true, false}) {
            int countReads = 0;
            auto count = [&] {
                ++countReads;
                return 7;
            };
            Check(role, HandleMessage(role, message, count, opens), countReads, opens, message);
        }
    }
    return 0;
}
