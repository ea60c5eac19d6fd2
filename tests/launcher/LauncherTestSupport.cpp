/*
 * Desktop tests act on the X session and look at it through short-lived xdotool and xwininfo
 * processes, while the demo site runs as a longer-lived child. The tool calls block until the tool
 * exits, so a caller still has to wait for its own event loop to see the effect. The site's port
 * is read once, during construction, but its log is read afresh on each request for it.
 */
#include "LauncherTestSupport.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>

namespace launcher_test {

bool Xdo(const QStringList& arguments)
{
    // A tool that cannot be started or crashes gives a negative result, so it counts as failure
    // too.
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

bool ClickAt(QPoint global, int button)
{
    return Xdo({QStringLiteral("mousemove"), QString::number(global.x()),
                QString::number(global.y()), QStringLiteral("click"), QString::number(button)});
}

QPoint XPosition(unsigned long window)
{
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    info.waitForFinished();
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    // The sign is matched because a window can stand past the screen's left or top edge. Without a
    // match the coordinate becomes 0.
    const auto x =
        QRegularExpression(QStringLiteral("Absolute upper-left X:\\s+(-?\\d+)")).match(text);
    const auto y =
        QRegularExpression(QStringLiteral("Absolute upper-left Y:\\s+(-?\\d+)")).match(text);
    return {x.captured(1).toInt(), y.captured(1).toInt()};
}

QColor ScreenPixel(QPoint global)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, global.x(), global.y(), 1, 1)
        .toImage()
        .pixelColor(0, 0);
}

bool Listening(std::uint16_t port)
{
    return LoopbackClient(port).Connected();
}

DemoSite::DemoSite(std::uint16_t port, const QString& logFile) : m_log(logFile)
{
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // waitForReadyRead watches only the current read channel, so the wait below depends on this.
    m_process.setReadChannel(QProcess::StandardError);
    m_process.start(
        QStringLiteral(KORVALIN_SOURCE_DIR "/demo/serve.py"),
        {QStringLiteral("--port"), QString::number(port), QStringLiteral("--log"), logFile});
    if (!m_process.waitForStarted())
        return;
    // It names the port it serves on in one line on standard error.
    const QRegularExpression served(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)/"));
    QByteArray said;
    // The ten seconds apply to each wait, not the whole loop; a timeout or the child's exit leaves
    // the port 0.
    while (m_process.waitForReadyRead(10000)) {
        said += m_process.readAllStandardError();
        const auto match = served.match(QString::fromUtf8(said));
        if (match.hasMatch()) {
            m_port = static_cast<std::uint16_t>(match.captured(1).toUInt());
            return;
        }
    }
}

DemoSite::~DemoSite()
{
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

QStringList DemoSite::Requests() const
{
    QFile log(m_log);
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // "GET /a\nGET /b\n" gives two entries, as the empty part after the last newline is dropped.
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace launcher_test
