/*
 * Carries a profile's cookies over the network restart that a cache clear causes. A probe cookie
 * is set first; the store's report of it starts the clear, and further probes follow on a timer
 * until one is reported by the new layer. Then the remembered cookies are set again, the probe is
 * deleted and the waiting callbacks run. The store's signals and three timers drive these steps,
 * with m_watch judging each probe and m_restarting marking the time between.
 */
#include "CookieKeeper.h"

#include <QNetworkCookie>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

namespace browser {
namespace {

CookieKey KeyOf(const QNetworkCookie& cookie)
{
    return {cookie.name().toStdString(), cookie.domain().toStdString(),
            cookie.path().toStdString()};
}

bool IsProbe(const QNetworkCookie& cookie)
{
    return cookie.domain() == QLatin1String(NetworkRestartWatch::kProbeHost);
}

// The address a cookie is set for again. The store names a host-only cookie by its host and a
// domain cookie by its domain with a leading dot; a host-only cookie is set without a domain, so
// that it stays host-only.
QUrl OriginOf(QNetworkCookie& cookie)
{
    QString host = cookie.domain();
    if (host.startsWith(QLatin1Char('.')))
        host.remove(0, 1);
    else
        cookie.setDomain(QString());
    QUrl origin;
    origin.setScheme(cookie.isSecure() ? QStringLiteral("https") : QStringLiteral("http"));
    origin.setHost(host);
    origin.setPath(cookie.path().isEmpty() ? QStringLiteral("/") : cookie.path());
    return origin;
}

} // namespace

CookieKeeper::CookieKeeper(QWebEngineProfile* profile) : QObject(profile), m_profile(profile)
{
    QWebEngineCookieStore* store = profile->cookieStore();
    connect(store, &QWebEngineCookieStore::cookieAdded, this, &CookieKeeper::OnAdded);
    connect(store, &QWebEngineCookieStore::cookieRemoved, this, &CookieKeeper::OnRemoved);
    m_holdTimer.setSingleShot(true);
    m_holdTimer.setInterval(kHoldTimeoutMs);
    connect(&m_holdTimer, &QTimer::timeout, this, [this] {
        m_watch.StopHolding();
        StartClearing();
    });
    m_probeTimer.setInterval(kProbeIntervalMs);
    connect(&m_probeTimer, &QTimer::timeout, this, &CookieKeeper::NextProbe);
    // When this runs out only the waiting ends: the callbacks run, but the probe timer is left
    // alone, so a layer that shows up later still gets its cookies.
    m_restartTimer.setSingleShot(true);
    m_restartTimer.setInterval(kLongestRestartMs);
    connect(&m_restartTimer, &QTimer::timeout, this, &CookieKeeper::EndRestart);
}

void CookieKeeper::ClearHttpCache()
{
    // The clear waits until the running layer holds the first probe; a layer started so early
    // that the probe reached it instead would otherwise look like the old one for good.
    m_probeTimer.stop();
    // A second call during a restart begins the probing anew and gives the restart its full time
    // again; callbacks already queued stay queued.
    SetProbe(m_watch.Start());
    m_holdTimer.start();
    m_restarting = true;
    m_restartTimer.start();
}

void CookieKeeper::AfterRestart(QObject* context, std::function<void()> then)
{
    // Only queues: with no restart under way the callback would wait for the end of the next one,
    // so ask Restarting() first.
    m_afterRestart.emplace_back(context, std::move(then));
}

void CookieKeeper::EndRestart()
{
    if (!m_restarting)
        return;
    m_restarting = false;
    m_restartTimer.stop();
    // The list is emptied before the first callback runs, so one that calls AfterRestart again
    // adds to a fresh list and not to the one being walked.
    for (auto& [context, then] : std::exchange(m_afterRestart, {})) {
        if (context)
            then();
    }
}

void CookieKeeper::StartClearing()
{
    m_holdTimer.stop();
    m_profile->clearHttpCache();
    m_probeTimer.start();
}

void CookieKeeper::OnAdded(const QNetworkCookie& cookie)
{
    if (!IsProbe(cookie)) {
        m_memo.Added(KeyOf(cookie), cookie.toRawForm().toStdString());
        return;
    }
    if (cookie.name() != QLatin1String(NetworkRestartWatch::kProbeName))
        return;
    switch (m_watch.ProbeAdded(cookie.value().toStdString())) {
    case NetworkRestartWatch::Report::Held:
        StartClearing();
        break;
    case NetworkRestartWatch::Report::NewLayer: {
        m_probeTimer.stop();
        RestoreCookies();
        // A copy, because OriginOf clears the domain of a host-only cookie.
        QNetworkCookie probe = cookie;
        const QUrl origin = OriginOf(probe);
        m_profile->cookieStore()->deleteCookie(probe, origin);
        EndRestart();
        break;
    }
    case NetworkRestartWatch::Report::Nothing:
        break;
    }
}

void CookieKeeper::OnRemoved(const QNetworkCookie& cookie)
{
    if (!IsProbe(cookie))
        m_memo.Removed(KeyOf(cookie));
    else if (cookie.name() == QLatin1String(NetworkRestartWatch::kProbeName))
        m_watch.ProbeRemoved();
}

void CookieKeeper::SetProbe(const std::string& value)
{
    QNetworkCookie probe(
        QByteArray(NetworkRestartWatch::kProbeName.data(), NetworkRestartWatch::kProbeName.size()),
        QByteArray::fromStdString(value));
    probe.setDomain(QLatin1String(NetworkRestartWatch::kProbeHost));
    probe.setPath(QStringLiteral("/"));
    // OriginOf changes the probe before the store reads it, as setCookie takes it by reference.
    m_profile->cookieStore()->setCookie(probe, OriginOf(probe));
}

void CookieKeeper::NextProbe()
{
    if (const auto value = m_watch.NextProbe())
        SetProbe(*value);
    else
        m_probeTimer.stop();
}

void CookieKeeper::RestoreCookies()
{
    for (const std::string& text : m_memo.Cookies()) {
        for (QNetworkCookie cookie :
             QNetworkCookie::parseCookies(QByteArray::fromStdString(text))) {
            const QUrl origin = OriginOf(cookie);
            m_profile->cookieStore()->setCookie(cookie, origin);
        }
    }
}

} // namespace browser
