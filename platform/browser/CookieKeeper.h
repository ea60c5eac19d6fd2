#pragma once

#include "SessionCookies.h"

#include <QObject>
#include <QTimer>
#include <string>

class QNetworkCookie;
class QWebEngineProfile;

namespace browser {

// Clears a profile's HTTP cache and keeps its session cookies through it: it follows them in
// the profile's cookie store from its creation on, and sets them again in the network layer the
// engine starts once the cache is empty. Lives as long as its profile, on the UI thread.
class CookieKeeper : public QObject
{
public:
    explicit CookieKeeper(QWebEngineProfile* profile);

    // Starts clearing the cache; returns at once. The session cookies are back in the new
    // network layer within one probe interval of its start.
    void ClearHttpCache();

private:
    static constexpr int kProbeIntervalMs = 50;

    void OnAdded(const QNetworkCookie& cookie);
    void OnRemoved(const QNetworkCookie& cookie);
    void SetProbe(const std::string& value);
    void NextProbe();
    void RestoreSessionCookies();

    QWebEngineProfile* m_profile;
    SessionCookieMemo m_memo;
    NetworkRestartWatch m_watch;
    QTimer m_probeTimer;
};

} // namespace browser
