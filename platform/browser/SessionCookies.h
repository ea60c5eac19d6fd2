#pragma once

#include <compare>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What keeps the profile's cookies while the HTTP cache is cleared. Clearing the cache starts the
// engine's network layer anew, and the new layer knows only the cookies it reads from disk: the
// session cookies, which end with the program, would end there too, and so would a lasting
// cookie set since the old layer last wrote its store (it writes every half minute or so, and
// the new layer may read the file before the old one's last writing is done). Plain logic: the
// cookie store's wiring lives in CookieKeeper.h.
namespace browser {

// A cookie's identity in the store: a cookie with the same name, domain and path replaces it.
struct CookieKey
{
    std::string name;
    std::string domain;
    std::string path;

    auto operator<=>(const CookieKey&) const = default;
};

// The cookies the store holds, session and lasting ones, followed through its reports of added
// and removed cookies. A replaced cookie is reported removed, then its successor added.
class CookieMemo
{
public:
    // `cookie` is the cookie in the store's own text form, as it is to be set again.
    void Added(const CookieKey& key, std::string cookie);
    void Removed(const CookieKey& key);
    // The cookies held now, in the store's text form.
    std::vector<std::string> Cookies() const;

private:
    std::map<CookieKey, std::string> m_cookies;
};

// Tells when the network layer has been started anew after a clear, which the engine does not
// report. While it watches, a probe cookie on a host no page can reach is set again and again,
// each time with a new value. In the running layer each setting replaces the one before: a
// removal, then an addition. The clear itself is asked for once the running layer holds the
// first probe, so that the first addition with no removal before it can only come from a new
// layer, which started without the cookies set since its store was last written.
class NetworkRestartWatch
{
public:
    static constexpr std::string_view kProbeName = "korvalin-network-probe";
    static constexpr std::string_view kProbeHost = "network-probe.korvalin.invalid";
    // Probes set before the watch gives up: a clear that has not restarted the layer by then
    // has lost nothing.
    static constexpr unsigned kMaxProbes = 1200;

    // What an addition of the probe tells.
    enum class Report
    {
        Nothing,
        // The running layer holds the first probe: the clear may be asked for now.
        Held,
        // The new layer has started; the watch is over.
        NewLayer,
    };

    // A clear is about to start: the value of the first probe, to be set before the clear is
    // asked for. A clear that starts while a watch runs restarts the watch.
    std::string Start();
    // The clear is asked for without the first probe's report, which did not come in time: its
    // addition, should it still come, tells nothing.
    void StopHolding() { m_holding = false; }
    // While watching, the value of the next probe to set; nothing once the watch is over.
    std::optional<std::string> NextProbe();
    void ProbeRemoved();
    Report ProbeAdded(std::string_view value);
    bool Watching() const { return m_watching; }

private:
    std::string Value() const;

    bool m_watching = false;
    bool m_holding = false;
    unsigned m_clears = 0;
    unsigned m_probes = 0;
    bool m_removedSinceAdded = false;
};

} // namespace browser
