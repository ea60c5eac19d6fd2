#include "TTrayIcon.h"

#include "platform/desktop/NotificationService.h"

namespace {

// How long the session bus may take to tell where the icon and its balloons go. Qt itself asked
// the same a moment earlier, so the answer is at hand unless the bus is in trouble.
constexpr std::chrono::milliseconds kBusBudget{250};

} // namespace

TTrayIcon::TTrayIcon(QObject* parent)
    : QSystemTrayIcon(parent),
      m_statusNotifierItem(desktop::StatusNotifierHostRegistered(kBusBudget))
{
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
    showMessage(QString::fromStdU16String(shown.title), QString::fromStdU16String(shown.text),
                MessageIconFor(m_balloonFlags), m_balloonTimeout);
    emit BalloonShown();
}
