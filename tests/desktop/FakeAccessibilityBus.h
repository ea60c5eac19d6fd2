/*
 * Provides two broken or scripted ends of the accessibility bus that a test can run inside its own
 * process. ProvidedAccessibilityBus claims the launcher's name on a session bus and hands out
 * whatever address it was given; that address can be the socket of a SilentAfterAuthServer, which
 * lets a client authenticate and then leaves it waiting. Both answer from threads of their own, so
 * the code under test may block its thread meanwhile. Check Listening() and Provided() first,
 * because setup failures are reported only there.
 */
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <map>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Stand-ins for an accessibility bus that has gone wrong, for the tests of the search over it
// and of the quit beside it.

// Stands in for the session's accessibility bus launcher.
class FakeLauncher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Bus")

public:
    // The address is returned unchecked, so a test may pass one that leads nowhere.
    explicit FakeLauncher(QString address) : m_address(std::move(address)) {}

public slots:
    QString GetAddress() { return m_address; }

private:
    QString m_address;
};

// A bus that takes the first step of a connection (AUTH answered OK) and then reads all that
// comes and answers nothing more, as a bus that hangs halfway does.
class SilentAfterAuthServer
{
public:
    // The socket is already listening when the constructor returns, so a client can connect at
    // once. If binding fails, for example because the path exists, no thread is started.
    explicit SilentAfterAuthServer(const std::string& path)
    {
        Listen(path);
        if (m_listening)
            m_thread = std::thread([this] { Serve(); });
    }
    ~SilentAfterAuthServer()
    {
        // The thread must be joined before the descriptors are closed, as it polls them and adds
        // to m_clients without a lock.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (int fd : m_clients)
            ::close(fd);
        ::close(m_fd);
    }
    bool Listening() const { return m_listening; }
    bool Authenticated() const { return m_authenticated; }

private:
    void Listen(const std::string& path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copies at most one byte less than the field holds, so the zeroed structure keeps its
        // terminator.
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        m_listening = ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                      ::listen(m_fd, 8) == 0;
    }

    void Serve()
    {
        // Text received so far, by descriptor, because a client's AUTH line may arrive in several
        // pieces.
        std::map<int, std::string> heard;
        while (!m_stop) {
            std::vector<pollfd> fds{{m_fd, POLLIN, 0}};
            for (int fd : m_clients)
                fds.push_back({fd, POLLIN, 0});
            // The 20 ms limit bounds how long a set m_stop can go unnoticed while no client
            // speaks.
            if (::poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            // A new client is not in this round's fds, so it is first read in the next round.
            if (fds[0].revents & POLLIN)
                if (const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK);
                    client >= 0)
                    m_clients.push_back(client);
            for (std::size_t i = 1; i < fds.size(); ++i) {
                char buffer[4096];
                // Every client is tried, whether or not poll reported it. The sockets are
                // non-blocking, so one with nothing to read returns -1 and is skipped.
                const auto n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    continue;
                auto& text = heard[fds[i].fd];
                // Compares the text before and after the new bytes, so OK goes out once. If "AUTH
                // EXTERNAL 31" comes first and "\r\n" later, the second read triggers it; anything
                // after that is only stored.
                const bool before = text.find("AUTH ") != std::string::npos &&
                                    text.find("\r\n") != std::string::npos;
                text.append(buffer, static_cast<std::size_t>(n));
                if (!before && text.find("AUTH ") != std::string::npos &&
                    text.find("\r\n") != std::string::npos) {
                    const std::string ok = "OK 0123456789abcdef0123456789abcdef\r\n";
                    ::send(fds[i].fd, ok.data(), ok.size(), MSG_NOSIGNAL);
                    m_authenticated = true;
                }
            }
        }
    }

    int m_fd = -1;
    bool m_listening = false;
    // Atomic, like m_authenticated, because the test's thread and the serving thread share them.
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_authenticated{false};
    std::vector<int> m_clients;
    std::thread m_thread;
};

// Provides org.a11y.Bus on a session bus, answering GetAddress with this address from a thread of
// its own, until the object goes.
class ProvidedAccessibilityBus
{
public:
    // The connection name is fixed, so only one such object should live at a time in a process.
    ProvidedAccessibilityBus(const std::string& sessionBus, const QString& address)
        : m_connection(QDBusConnection::connectToBus(QString::fromStdString(sessionBus),
                                                     QStringLiteral("accessibility-launcher"))),
          m_launcher(std::make_unique<FakeLauncher>(address))
    {
        m_thread.start();
        // Moved before it is registered, so that no call is ever handled in the constructor's
        // thread.
        m_launcher->moveToThread(&m_thread);
        // The object is registered before the service name, so whoever sees the name also finds
        // the object. The first failure skips the remaining steps.
        m_provided = m_connection.isConnected() &&
                     m_connection.registerObject(QStringLiteral("/org/a11y/bus"), m_launcher.get(),
                                                 QDBusConnection::ExportAllSlots) &&
                     m_connection.registerService(QStringLiteral("org.a11y.Bus"));
    }
    ~ProvidedAccessibilityBus()
    {
        m_connection.unregisterObject(QStringLiteral("/org/a11y/bus"));
        m_connection.unregisterService(QStringLiteral("org.a11y.Bus"));
        // Frees the connection name, so that a later instance opens a new connection.
        QDBusConnection::disconnectFromBus(QStringLiteral("accessibility-launcher"));
        // The thread must have ended before the members go: a running QThread must not be
        // destroyed, and the launcher must not be deleted while it may still be answering.
        m_thread.quit();
        m_thread.wait();
    }
    bool Provided() const { return m_provided; }

private:
    QDBusConnection m_connection;
    std::unique_ptr<FakeLauncher> m_launcher;
    QThread m_thread;
    bool m_provided = false;
};
