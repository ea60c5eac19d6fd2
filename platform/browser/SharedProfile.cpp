#include "SharedProfile.h"

#include "ClientSchemeHandler.h"
#include "CookieKeeper.h"
#include "PageReports.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace browser {
namespace {

const QString kStorageName = QStringLiteral("korvalin");

QWebEngineProfile* sharedProfile = nullptr;
CookieKeeper* sharedCookieKeeper = nullptr; // a child of the profile

// Runs from the application object's destructor. Routines run in the reverse order of their
// addition, so this one, added after the engine's own, releases the profile while the engine is
// still up: the engine then writes the cookies out.
void ReleaseSharedProfile()
{
    delete sharedProfile;
    sharedProfile = nullptr;
    sharedCookieKeeper = nullptr;
}

QString UserDirectory(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location) + QLatin1Char('/') + kStorageName +
           QStringLiteral("/browser");
}

QWebEngineProfile* CreateSharedProfile()
{
    auto* profile = new QWebEngineProfile(kStorageName);
    // Cookies with the user's data, the cache with the user's caches, as the desktop expects.
    profile->setPersistentStoragePath(UserDirectory(QStandardPaths::GenericDataLocation));
    profile->setCachePath(UserDirectory(QStandardPaths::GenericCacheLocation));
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    // Session cookies end with the program; the keeper carries them through a cache clearing.
    profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    sharedCookieKeeper = new CookieKeeper(profile);
    // A local document reads neither other local files nor remote resources. Web pages never
    // reach local files in the engine; the windows load no local document of their own.
    QWebEngineSettings* settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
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
