#include "launcher/VezezEnterForm.h"
#include "platform/browser/BrowserEngine.h"

#include <QDeadlineTimer>
#include <QTimer>

// The wait while the engine clears its cache: the hour-glass until the entries are gone.

namespace {

// How often the cache folder is looked at while the engine clears it, and for how long at most.
constexpr int kCacheClearingPollMs = 50;
constexpr int kLongestCacheClearingMs = 5000;

} // namespace

void TForm1::ShowWaitUntilCacheCleared(std::vector<browser::HttpCacheFile> entries)
{
    auto* poll = new QTimer(this);
    poll->setInterval(kCacheClearingPollMs);
    connect(poll, &QTimer::timeout, this,
            [this, poll, entries = std::move(entries),
             deadline = QDeadlineTimer(kLongestCacheClearingMs)] {
                if (browser::AnyStillThere(entries, browser::HttpCacheEntryFiles()) &&
                    !deadline.hasExpired())
                    return;
                poll->stop();
                poll->deleteLater();
                unsetCursor();
            });
    poll->start();
}
