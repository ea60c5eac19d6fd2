#include "platform/desktop/DesktopNotification.h"

#include "platform/desktop/NotificationsCall.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace desktop {
namespace {

// How long the service may take to answer; nothing waits for it meanwhile.
constexpr int kAnswerBudgetMs = 5000;

// The action a service invokes when the notification itself is clicked.
const QString kDefaultAction = QStringLiteral("default");

} // namespace

DesktopNotification::DesktopNotification(QObject* parent) : QObject(parent)
{
    // Any sender's signal reaches the slot, which takes only the answering service's: naming the
    // service here would have Qt ask the bus for its owner and wait for the answer.
    QDBusConnection::sessionBus().connect(QString(), kNotificationsPath, kNotificationsInterface,
                                          QStringLiteral("ActionInvoked"), this,
                                          SLOT(ActionInvoked(uint, QString, QDBusMessage)));
}

void DesktopNotification::Show(const QString& iconName, const QString& title, const QString& body,
                               Urgency urgency, int timeoutMilliseconds)
{
    const auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(urgency)));
    auto call = NotificationsCall(QStringLiteral("Notify"));
    call << QCoreApplication::applicationName() << m_id << iconName << title << body
         << QStringList{kDefaultAction, QString()} << hints << timeoutMilliseconds;
    const quint64 serial = ++m_lastSerial;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kAnswerBudgetMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, serial](QDBusPendingCallWatcher* w) { Answered(w, serial); });
}

void DesktopNotification::Close()
{
    m_settled = m_lastSerial;
    if (m_id != 0)
        Withdraw(m_id);
    m_id = 0;
}

void DesktopNotification::Answered(QDBusPendingCallWatcher* watcher, quint64 serial)
{
    watcher->deleteLater();
    const QDBusPendingReply<uint> reply = *watcher;
    if (reply.isError())
        return;
    const uint id = reply.value();
    // Replaced by a later one whose answer is still to come, or withdrawn already.
    if (serial <= m_settled || serial < m_lastSerial) {
        if (id != m_id)
            Withdraw(id);
        return;
    }
    m_id = id;
    m_service = reply.reply().service();
}

void DesktopNotification::ActionInvoked(uint id, const QString& action, const QDBusMessage& message)
{
    if (id == 0 || id != m_id || action != kDefaultAction || message.service() != m_service)
        return;
    // The service takes a clicked notification down itself.
    m_id = 0;
    emit Clicked();
}

void DesktopNotification::Withdraw(uint id)
{
    const auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    auto call = NotificationsCall(QStringLiteral("CloseNotification"));
    call << id;
    bus.asyncCall(call, kAnswerBudgetMs);
}

} // namespace desktop
