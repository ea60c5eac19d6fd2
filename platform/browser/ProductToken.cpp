/*
 * Builds the product token and appends it to a user agent; passing the result through again
 * changes nothing.
 */
#include "ProductToken.h"

namespace browser {

std::string ProductToken(std::string_view version)
{
    return "Korvalin/" + std::string(version);
}

std::string WithProductToken(std::string_view engineAgent, std::string_view version)
{
    std::string token = ProductToken(version);
    if (engineAgent.empty() || engineAgent == token)
        return token;
    // The leading space demands a whole token: an agent ending in "XKorvalin/1" still gets "
    // Korvalin/1".
    if (engineAgent.ends_with(" " + token))
        return std::string(engineAgent);
    return std::string(engineAgent) + " " + token;
}

} // namespace browser
