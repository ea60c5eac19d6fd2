#pragma once

#include <QProcess>
#include <QString>
#include <string>

// A session bus of the test's own, ended with the object, so that what a test starts on it (an
// accessibility bus, an icon manager's helpers) ends with the test and no other test sees it.
// Services it starts get the environment of the process that made the object.
class PrivateSessionBus
{
public:
    PrivateSessionBus()
    {
        m_daemon.setStandardErrorFile(QProcess::nullDevice());
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        if (m_daemon.waitForStarted() && m_daemon.waitForReadyRead(10000))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed().toStdString();
    }
    ~PrivateSessionBus()
    {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished();
        }
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Empty when the bus did not start.
    const std::string& Address() const { return m_address; }

private:
    QProcess m_daemon;
    std::string m_address;
};
