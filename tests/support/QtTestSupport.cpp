#include "QtTestSupport.h"

#include "Wait.h"

#include <QEventLoop>
#include <QTimer>

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return WaitFor(condition, std::chrono::milliseconds(timeoutMs), [] {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    });
}
