#include "TTrayIcon.h"

TTrayIcon::TTrayIcon(QObject* parent) : QSystemTrayIcon(parent) {}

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
    showMessage(m_balloonTitle.left(kTitleUnits), m_balloonHint.left(kHintUnits),
                MessageIconFor(m_balloonFlags), m_balloonTimeout);
}
