#include "TTrayIcon.h"

#include "game_window/RestoreHint.h"
#include "platform/desktop/DesktopNotification.h"
#include "platform/desktop/NotificationService.h"
#include "platform/desktop/StatusNotifierHosts.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// How long the session bus may take to tell where the icon and its balloons go. Qt itself asked
// the same a moment earlier, so the answer is at hand unless the bus is in trouble.
constexpr std::chrono::milliseconds kBusBudget{250};

restore_hint::Rect RectOf(const QRect& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

// The theme icons and urgencies Qt gives the notifications of its StatusNotifier items.
QString NotificationIconName(QSystemTrayIcon::MessageIcon icon)
{
    switch (icon) {
    case QSystemTrayIcon::Information:
        return QStringLiteral("dialog-information");
    case QSystemTrayIcon::Warning:
        return QStringLiteral("dialog-warning");
    case QSystemTrayIcon::Critical:
        return QStringLiteral("dialog-error");
    case QSystemTrayIcon::NoIcon:
        break;
    }
    return {};
}

desktop::DesktopNotification::Urgency NotificationUrgency(QSystemTrayIcon::MessageIcon icon)
{
    switch (icon) {
    case QSystemTrayIcon::Warning:
        return desktop::DesktopNotification::Urgency::Normal;
    case QSystemTrayIcon::Critical:
        return desktop::DesktopNotification::Urgency::Critical;
    case QSystemTrayIcon::NoIcon:
    case QSystemTrayIcon::Information:
        break;
    }
    return desktop::DesktopNotification::Urgency::Low;
}

} // namespace

TTrayIcon::TTrayIcon(QObject* parent)
    : QSystemTrayIcon(parent),
      m_statusNotifierItem(desktop::StatusNotifierHostRegistered(kBusBudget))
{
    // Qt sends its items' balloons without keeping their ids; the icon's own are sent so that
    // they can be withdrawn.
    if (m_statusNotifierItem) {
        m_notification = new desktop::DesktopNotification(this);
        connect(m_notification, &desktop::DesktopNotification::Clicked, this,
                &QSystemTrayIcon::messageClicked);
        m_passesOnClicks = desktop::HostActivatesItems(
            desktop::StatusNotifierWatcherProgram(kBusBudget).value_or(std::string()));
    }
}

balloon::Route TTrayIcon::Route() const
{
    if (!m_statusNotifierItem)
        return balloon::Route::TrayBalloon;
    // A service that says it shows the body as it is would show an entity as it is.
    return desktop::NotificationBodyMarkup(kBusBudget) == false
               ? balloon::Route::NotificationWithPlainBody
               : balloon::Route::NotificationWithBodyMarkup;
}

QSystemTrayIcon::MessageIcon TTrayIcon::MessageIconFor(localserver::BalloonFlags flags)
{
    switch (flags) {
    case localserver::BalloonFlags::bfInfo:
        return QSystemTrayIcon::Information;
    case localserver::BalloonFlags::bfWarning:
        return QSystemTrayIcon::Warning;
    case localserver::BalloonFlags::bfError:
        return QSystemTrayIcon::Critical;
    case localserver::BalloonFlags::bfNone:
        break;
    }
    return QSystemTrayIcon::NoIcon;
}

void TTrayIcon::ShowBalloonHint()
{
    if (!isVisible())
        return;
    const auto shown =
        balloon::ForRoute(m_balloonTitle.toStdU16String(), m_balloonHint.toStdU16String(), Route());
    const QString title = QString::fromStdU16String(shown.title);
    const QString text = QString::fromStdU16String(shown.text);
    const QSystemTrayIcon::MessageIcon icon = MessageIconFor(m_balloonFlags);
    if (m_notification)
        m_notification->Show(NotificationIconName(icon), title, text, NotificationUrgency(icon),
                             m_balloonTimeout);
    else
        showMessage(title, text, icon, m_balloonTimeout);
    emit BalloonShown();
}

void TTrayIcon::WithdrawBalloonHint()
{
    if (m_notification)
        m_notification->Close();
    else if (isVisible())
        // Qt's X tray balloon: an empty one takes the place of the one up and is not shown.
        showMessage(QString(), QString());
}

QString TTrayIcon::RestoreHint() const
{
    const auto kind = m_statusNotifierItem ? restore_hint::TrayKind::StatusNotifier
                                           : restore_hint::TrayKind::XEmbed;
    const QRect icon = geometry();
    std::optional<restore_hint::Place> place;
    if (const QScreen* screen = QGuiApplication::screenAt(icon.center()); screen && icon.isValid())
        place = restore_hint::FromIcon(RectOf(screen->geometry()), RectOf(icon));
    if (!place) {
        const QScreen* primary = QGuiApplication::primaryScreen();
        place = primary ? restore_hint::FromWorkArea(RectOf(primary->geometry()),
                                                     RectOf(primary->availableGeometry()))
                        : restore_hint::Place{};
    }
    return QString::fromStdU16String(restore_hint::Text(kind, *place));
}
