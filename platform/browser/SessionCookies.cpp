/*
 * Keeps a copy of the cookies by key, and detects a restarted network layer from the order of
 * probe removals and additions. Start opens a watch, NextProbe supplies further values, and
 * ProbeRemoved and ProbeAdded take the store's reports until a new layer shows or the probes run
 * out.
 */
#include "SessionCookies.h"

#include <utility>

namespace browser {

void CookieMemo::Added(const CookieKey& key, std::string cookie)
{
    m_cookies[key] = std::move(cookie);
}

void CookieMemo::Removed(const CookieKey& key)
{
    m_cookies.erase(key);
}

std::vector<std::string> CookieMemo::Cookies() const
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
    m_holding = true;
    ++m_clears;
    m_probes = 0;
    m_removedSinceAdded = false;
    return Value();
}

std::optional<std::string> NetworkRestartWatch::NextProbe()
{
    if (!m_watching)
        return std::nullopt;
    // The watch ends on the call after the last probe, so that probe's addition can still be
    // judged until then.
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

// In clear 3, "3-0" gives Held once; "3-1" gives Nothing after a removal and NewLayer without one.
NetworkRestartWatch::Report NetworkRestartWatch::ProbeAdded(std::string_view value)
{
    if (!m_watching)
        return Report::Nothing;
    // Taken before the value is checked, so an earlier watch's addition uses up its own removal.
    const bool replaced = std::exchange(m_removedSinceAdded, false);
    // The additions of an earlier watch's probes tell nothing of this clear.
    const std::string clear = std::to_string(m_clears) + "-";
    if (!value.starts_with(clear))
        return Report::Nothing;
    // The first probe goes to the running layer, where it may be the first of its name.
    if (value == clear + "0")
        return std::exchange(m_holding, false) ? Report::Held : Report::Nothing;
    if (replaced)
        return Report::Nothing;
    m_watching = false;
    return Report::NewLayer;
}

} // namespace browser
