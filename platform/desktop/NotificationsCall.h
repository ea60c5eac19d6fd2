#pragma once

#include <QDBusMessage>
#include <QString>

// A method call to the session's notification service (org.freedesktop.Notifications at its
// well-known path), which never has the bus start a service for it: a desktop without one
// shows no notification, and nothing waits for a service to come up.
namespace desktop {

inline const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
inline const QString kNotificationsInterface = QStringLiteral("org.freedesktop.Notifications");

inline QDBusMessage NotificationsCall(const QString& method)
{
    auto call = QDBusMessage::createMethodCall(kNotificationsInterface, kNotificationsPath,
                                               kNotificationsInterface, method);
    call.setAutoStartService(false);
    return call;
}

} // namespace desktop
