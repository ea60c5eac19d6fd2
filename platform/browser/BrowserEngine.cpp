/*
 * Sets the engine up before the application object exists and later empties the shared profile's
 * HTTP cache, leaving that work to the profile's cookie keeper. The listing of entry files walks
 * the cache folder on disk by itself and changes nothing there.
 */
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
#include <fcntl.h>
#include <sys/stat.h>

namespace browser {

void PrepareEngine()
{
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
        struct statx status = {};
        if (!IsHttpCacheEntryFile(files.fileName().toStdString()) ||
            ::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_INO | STATX_BTIME,
                    &status) != 0)
            continue;
        // Seconds and nanoseconds become one number, so 5 s and 7 ns give 5000000007. A file
        // system that records no birth time leaves the mask bit unset, and the entry then carries
        // 0.
        const std::int64_t bornNs =
            (status.stx_mask & STATX_BTIME)
                ? std::int64_t{status.stx_btime.tv_sec} * 1'000'000'000 + status.stx_btime.tv_nsec
                : 0;
        entries.push_back({path.toStdString(), status.stx_ino, bornNs});
    }
    return entries;
}

} // namespace browser
