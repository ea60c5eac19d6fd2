#include "SharedProfile.h"

#include "ClientSchemeHandler.h"
#include "CookieKeeper.h"
#include "CookieStoreCheck.h"
#include "HeldFile.h"
#include "NavigationPolicy.h"
#include "PageReports.h"
#include "ProductToken.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <chrono>
#include <cstdio>

namespace browser {
namespace {

const QString kStorageName = QStringLiteral("korvalin");

QWebEngineProfile* sharedProfile = nullptr;
CookieKeeper* sharedCookieKeeper = nullptr; // a child of the profile

// How long the release waits for the engine to write the cookie store out and close it; the
// whole teardown has three seconds.
constexpr std::chrono::milliseconds kStoreWriteBound{1500};

// Runs from the application object's destructor. Routines run in the reverse order of their
// addition, so this one, added after the engine's own, releases the profile while the engine is
// still up. The engine writes the cookies out and closes the store once its network thread next
// runs; its shutdown, which comes next, does not wait for that, and on a busy machine it ended
// before the write, losing every cookie change of the run. So the release waits until the engine
// has closed the store.
void ReleaseSharedProfile()
{
    const std::string store =
        CookieStoreIn(QFile::encodeName(sharedProfile->persistentStoragePath()).toStdString());
    delete sharedProfile;
    sharedProfile = nullptr;
    sharedCookieKeeper = nullptr;
    if (!WaitUntilLetGo(store, kStoreWriteBound))
        std::fprintf(stderr,
                     "%s: the cookie store %s was still being written after %lld ms: logins of "
                     "this run may not be kept\n",
                     qPrintable(QCoreApplication::applicationName()), store.c_str(),
                     static_cast<long long>(kStoreWriteBound.count()));
}

QString UserDirectory(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location) + QLatin1Char('/') + kStorageName +
           QStringLiteral("/browser");
}

// Keeps web pages away from the program's own schemes (see ResourceRequestAllowed). Runs on the
// UI thread.
class OwnSchemeGuard : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const auto type = info.resourceType();
        const bool navigation = type == QWebEngineUrlRequestInfo::ResourceTypeMainFrame ||
                                type == QWebEngineUrlRequestInfo::ResourceTypeSubFrame;
        if (!ResourceRequestAllowed(info.requestUrl().toString().toStdString(), navigation,
                                    info.initiator().toString().toStdString(),
                                    info.firstPartyUrl().toString().toStdString()))
            info.block(true);
    }
};

// Checks and mends the folder and its cookie store before the engine opens them; each problem
// is one line on standard error.
void CheckStorage(const QString& folder)
{
    for (const std::string& line : CheckCookieStore(QFile::encodeName(folder).toStdString()))
        std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                     line.c_str());
}

QWebEngineProfile* CreateSharedProfile()
{
    const QString storage = UserDirectory(QStandardPaths::GenericDataLocation);
    CheckStorage(storage);
    auto* profile = new QWebEngineProfile(kStorageName);
    // Cookies with the user's data, the cache with the user's caches, as the desktop expects.
    profile->setPersistentStoragePath(storage);
    profile->setCachePath(UserDirectory(QStandardPaths::GenericCacheLocation));
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    // Pages and servers can tell that they run inside the program.
    profile->setHttpUserAgent(QString::fromStdString(
        WithProductToken(profile->httpUserAgent().toStdString(), KORVALIN_VERSION)));
    // Session cookies end with the program; the keeper carries them through a cache clearing.
    profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    sharedCookieKeeper = new CookieKeeper(profile);
    // A local document reads neither other local files nor remote resources. Web pages never
    // reach local files in the engine; the windows load no local document of their own.
    QWebEngineSettings* settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // A scheme the engine cannot show is never handed to the desktop's handler for it.
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    profile->setUrlRequestInterceptor(new OwnSchemeGuard(profile));
    profile->installUrlSchemeHandler(ClientSchemeHandler::kScheme,
                                     new ClientSchemeHandler(profile));
    return profile;
}

} // namespace

QWebEngineProfile* SharedProfile()
{
    if (!sharedProfile) {
        sharedProfile = CreateSharedProfile();
        qAddPostRoutine(ReleaseSharedProfile);
    }
    return sharedProfile;
}

CookieKeeper& SharedCookieKeeper()
{
    SharedProfile();
    return *sharedCookieKeeper;
}

QWebEngineScript PageReportScript()
{
    QWebEngineScript script;
    script.setName(QStringLiteral("korvalin-page-reports"));
    script.setSourceCode(QString::fromStdString(ReportScript(ReportToken())));
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(true);
    return script;
}

const std::string& ReportToken()
{
    static const std::string token = NewReportToken();
    return token;
}

} // namespace browser
