#pragma once

#include <QObject>
#include <QString>

class QDBusMessage;
class QDBusPendingCallWatcher;

namespace desktop {

// One notification of the program's at a time on the desktop's notification service
// (org.freedesktop.Notifications): each one shown takes the place of the one before, and Close
// withdraws whichever is up. No call waits for the service; an answer that comes after the
// notification it names was replaced or withdrawn withdraws that notification at once. A click
// on the notification up (the service's default action) is passed on as Clicked.
class DesktopNotification : public QObject
{
    Q_OBJECT

public:
    enum class Urgency
    {
        Low = 0,
        Normal = 1,
        Critical = 2,
    };

    explicit DesktopNotification(QObject* parent = nullptr);

    // iconName: a theme icon's name, or empty for none; title and body as the service shows them.
    void Show(const QString& iconName, const QString& title, const QString& body, Urgency urgency,
              int timeoutMilliseconds);
    void Close();

signals:
    void Clicked();

private slots:
    void ActionInvoked(uint id, const QString& action, const QDBusMessage& message);

private:
    void Answered(QDBusPendingCallWatcher* watcher, quint64 serial);
    void Withdraw(uint id);

    // The service's id of the notification up now, 0 for none known.
    uint m_id = 0;
    // The bus name of the service that answered for it: only its signals speak of it.
    QString m_service;
    // Each Show has a serial; the answers to those up to m_settled no longer stand.
    quint64 m_lastSerial = 0;
    quint64 m_settled = 0;
};

} // namespace desktop
