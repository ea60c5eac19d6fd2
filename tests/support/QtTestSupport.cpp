/*
 * Lets tests wait without stopping Qt's event handling, find an unused port and print Qt text in
 * failure messages.
 */
#include "QtTestSupport.h"

#include "Wait.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return WaitFor(condition, std::chrono::milliseconds(timeoutMs), [] {
        // The pause between two checks runs the event loop for about 10 ms, so signals and timers
        // that the condition depends on are still delivered.
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    });
}

quint16 FreePort()
{
    QTcpServer probe;
    // Port 0 lets the system choose; the probe stops listening on return.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << '[' << texts.join(QStringLiteral(", ")).toStdString() << ']';
}
