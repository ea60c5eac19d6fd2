#include "BrowserEngine.h"

#include "ClientSchemeHandler.h"
#include "CookieKeeper.h"
#include "SharedProfile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QWebEngineProfile>
#include <unistd.h>

namespace browser {

void PrepareEngine()
{
    // The engine refuses to start as root with its sandbox on. Users are never root; test
    // machines are, so only then is it turned off.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    ClientSchemeHandler::RegisterScheme();
}

void ClearHttpCache()
{
    SharedCookieKeeper().ClearHttpCache();
}

} // namespace browser
