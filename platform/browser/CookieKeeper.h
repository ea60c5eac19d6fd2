#pragma once

#include "SessionCookies.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QNetworkCookie;
class QWebEngineProfile;

namespace browser {

// Clears a profile's HTTP cache and keeps its cookies through it: it follows them in the
// profile's cookie store from its creation on, and sets them again in the network layer the
// engine starts once the cache is empty. Lives as long as its profile, on the UI thread.
class CookieKeeper : public QObject
{
public:
    explicit CookieKeeper(QWebEngineProfile* profile);

    // Starts clearing the cache; returns at once. The cookies are back in the new
    // network layer within one probe interval of its start.
    void ClearHttpCache();

    // From the start of a clear until the new network layer is there, with its cookies set
    // again, or for kLongestRestartMs at most. A load that the engine starts meanwhile may go
    // to the layer being ended and then never end: the browsers hold theirs until then.
    bool Restarting() const { return m_restarting; }
    // Calls `then` once the restart is over, unless `context` has gone by then.
    void AfterRestart(QObject* context, std::function<void()> then);

private:
    static constexpr int kProbeIntervalMs = 50;
    // How long the clear waits for the running layer to report the first probe.
    static constexpr int kHoldTimeoutMs = 1000;
    static constexpr int kLongestRestartMs = 10000;

    void OnAdded(const QNetworkCookie& cookie);
    void OnRemoved(const QNetworkCookie& cookie);
    void SetProbe(const std::string& value);
    void StartClearing();
    void NextProbe();
    void RestoreCookies();
    void EndRestart();

    QWebEngineProfile* m_profile;
    CookieMemo m_memo;
    NetworkRestartWatch m_watch;
    QTimer m_holdTimer;
    QTimer m_probeTimer;
    QTimer m_restartTimer;
    bool m_restarting = false;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_afterRestart;
};

} // namespace browser
