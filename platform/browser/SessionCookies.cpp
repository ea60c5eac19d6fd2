#include "SessionCookies.h"

#include <utility>

namespace browser {

void SessionCookieMemo::Added(const CookieKey& key, bool session, std::string cookie)
{
    if (session)
        m_cookies[key] = std::move(cookie);
    else
        m_cookies.erase(key);
}

void SessionCookieMemo::Removed(const CookieKey& key)
{
    m_cookies.erase(key);
}

std::vector<std::string> SessionCookieMemo::Cookies() const
{
    std::vector<std::string> cookies;
    cookies.reserve(m_cookies.size());
    for (const auto& [key, cookie] : m_cookies)
        cookies.push_back(cookie);
    return cookies;
}

std::string NetworkRestartWatch::Value() const
{
    return std::to_string(m_clears) + "-" + std::to_string(m_probes);
}

std::string NetworkRestartWatch::Start()
{
    m_watching = true;
    ++m_clears;
    m_probes = 0;
    m_removedSinceAdded = false;
    return Value();
}

std::optional<std::string> NetworkRestartWatch::NextProbe()
{
    if (!m_watching)
        return std::nullopt;
    if (m_probes == kMaxProbes) {
        m_watching = false;
        return std::nullopt;
    }
    ++m_probes;
    return Value();
}

void NetworkRestartWatch::ProbeRemoved()
{
    m_removedSinceAdded = true;
}

bool NetworkRestartWatch::ProbeAdded(std::string_view value)
{
    if (!m_watching)
        return false;
    const bool replaced = std::exchange(m_removedSinceAdded, false);
    // The first probe goes to the running layer, where it may be the first of its name; and the
    // additions of an earlier watch's probes tell nothing of this clear.
    if (value == std::to_string(m_clears) + "-0" ||
        !value.starts_with(std::to_string(m_clears) + "-"))
        return false;
    if (replaced)
        return false;
    m_watching = false;
    return true;
}

} // namespace browser
