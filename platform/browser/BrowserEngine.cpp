#include "BrowserEngine.h"

#include "ClientSchemeHandler.h"
#include "CookieKeeper.h"
#include "HttpCacheFiles.h"
#include "SharedProfile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QWebEngineProfile>
#include <sys/stat.h>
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

std::vector<HttpCacheFile> HttpCacheEntryFiles()
{
    std::vector<HttpCacheFile> entries;
    QDirIterator files(SharedProfile()->cachePath(), QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        struct stat status = {};
        if (IsHttpCacheEntryFile(files.fileName().toStdString()) &&
            ::stat(QFile::encodeName(path).constData(), &status) == 0)
            entries.push_back({path.toStdString(), static_cast<std::uint64_t>(status.st_ino)});
    }
    return entries;
}

} // namespace browser
