/*
 * Puts short questions about the tray and the notification service to the session bus, blocking
 * the calling thread for each. Each function builds its method call and passes it to Ask, which
 * sends it and hands back the bare first argument. An empty result from Ask becomes false for the
 * host question and nothing for the other two.
 */
#include "platform/desktop/NotificationService.h"

#include "platform/desktop/BoundedFile.h"
#include "platform/desktop/NotificationsCall.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QStringList>

namespace desktop {
namespace {

// The reply's first argument, or nothing when the call failed or took longer than budget. No
// service is started for the call.
std::optional<QVariant> Ask(QDBusMessage call, std::chrono::milliseconds budget)
{
    const auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    // The calls built in this file do not carry this flag yet; NotificationsCall has set it
    // already.
    call.setAutoStartService(false);
    const auto reply = bus.call(call, QDBus::Block, static_cast<int>(budget.count()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    QVariant value = reply.arguments().constFirst();
    // Properties.Get wraps its answer in a variant, the other two calls do not. Unwrapping here
    // lets callers convert the value alike.
    if (value.canConvert<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

bool StatusNotifierHostRegistered(std::chrono::milliseconds budget)
{
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    auto call = QDBusMessage::createMethodCall(watcher, QStringLiteral("/StatusNotifierWatcher"),
                                               QStringLiteral("org.freedesktop.DBus.Properties"),
                                               QStringLiteral("Get"));
    call << watcher << QStringLiteral("IsStatusNotifierHostRegistered");
    const auto registered = Ask(call, budget);
    return registered && registered->toBool();
}

std::optional<std::string> StatusNotifierWatcherProgram(std::chrono::milliseconds budget)
{
    // The bus itself answers this from the owner of the name, so the watcher's own program need
    // not respond.
    auto call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    call << QStringLiteral("org.kde.StatusNotifierWatcher");
    const auto pid = Ask(call, budget);
    // toUInt gives 0 for a value that is no number, so 0 counts as no answer.
    if (!pid || pid->toUInt() == 0)
        return std::nullopt;
    return ReadRegularFile("/proc/" + std::to_string(pid->toUInt()) + "/comm", 64);
}

std::optional<bool> NotificationBodyMarkup(std::chrono::milliseconds budget)
{
    const auto capabilities = Ask(NotificationsCall(QStringLiteral("GetCapabilities")), budget);
    if (!capabilities)
        return std::nullopt;
    return capabilities->toStringList().contains(QStringLiteral("body-markup"));
}

} // namespace desktop
