#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bench {

// A client's side of the launcher's command service, on connections the caller opens.

// "check" on the wire, and its reply when count connections are open.
std::string CheckRequest();
std::string CountReply(int count);

// Sends "check" and reads the one reply: the connection count, or -1 for any other reply.
int Check(int fd);

// The socket-policy request as browser plug-ins send it: 8-bit text with a NUL after it.
std::string PolicyRequest();

// Asks the launcher on port to start the game at the address, then waits until the launcher
// closes the connection, which it does when it hands over to the game window and stops its
// service. Returns whether it closed within the timeout. "jumpto" drops the first 18 code units
// of its address (as many as the launch prefix has) and steers the browser to the rest, so the
// launch address (prefix and game address) follows one launch prefix that is dropped.
bool JumpTo(std::uint16_t port, std::string_view gameAddress, int timeoutSeconds = 30);

} // namespace bench
