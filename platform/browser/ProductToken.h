#pragma once

#include <string>
#include <string_view>

// How pages and servers can tell that they run inside this program. Plain logic.
namespace browser {

// The program's product token, "Korvalin/<version>".
std::string ProductToken(std::string_view version);

// The engine's user agent with the product token at its end, once: an agent that already ends
// with it is left as it is.
std::string WithProductToken(std::string_view engineAgent, std::string_view version);

} // namespace browser
