/*
 * Shows the web notifications of the shared browser profile as balloons of the tray icon, one at a
 * time. Present keeps the current notification in m_shown until the timeout, another balloon, a
 * click or the page itself ends it. Each of these empties m_shown before anything further is done
 * with the notification, so a signal arriving meanwhile finds nothing to end twice.
 */
#include "game_window/NotificationBalloons.h"

#include "game_window/NotificationIcon.h"
#include "game_window/TTrayIcon.h"
#include "platform/browser/SharedProfile.h"

#include <QGuiApplication>
#include <QPointer>
#include <QStyleHints>
#include <QWebEngineNotification>
#include <QWebEngineProfile>
#include <QWidget>

NotificationBalloons::NotificationBalloons(TTrayIcon& tray, QWidget& window,
                                           std::function<void()> restore, QObject* parent)
    : QObject(parent), m_tray(tray), m_window(window), m_restore(std::move(restore))
{
    m_clickSettles.setSingleShot(true);
    m_clickSettles.setInterval(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    connect(&m_clickSettles, &QTimer::timeout, this, [this] { BringWindowForward(); });
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] { Finish(); });
    // Whatever balloon the icon shows next takes the place of the notification's.
    connect(&m_tray, &TTrayIcon::BalloonShown, this, [this] { Finish(); });
    connect(&m_tray, &QSystemTrayIcon::messageClicked, this, [this] { Clicked(); });
    // The profile keeps this callback and may call it after this object is gone; the notification
    // is then simply destroyed.
    QPointer<NotificationBalloons> self(this);
    browser::SharedProfile()->setNotificationPresenter(
        [self](std::unique_ptr<QWebEngineNotification> notification) {
            if (self)
                self->Present(std::move(notification));
        });
}

NotificationBalloons::~NotificationBalloons() = default;

void NotificationBalloons::Present(std::unique_ptr<QWebEngineNotification> notification)
{
    if (!m_tray.isVisible()) {
        notification->close();
        return;
    }
    m_tray.SetBalloonTitle(notification->title());
    m_tray.SetBalloonHint(notification->message());
    m_tray.SetBalloonFlags(balloon::FlagsForTag(notification->tag().toStdU16String()));
    // Comes before m_shown is replaced: a BalloonShown raised during this call runs Finish, which
    // must close the previous notification and not the new one.
    m_tray.ShowBalloonHint();
    m_shown = std::move(notification);
    QWebEngineNotification* const shown = m_shown.get();
    // The page closed it itself: its balloon goes, and nothing more goes to the page.
    connect(shown, &QWebEngineNotification::closed, this, [this, shown] {
        // A late signal from an earlier notification must not withdraw the current balloon.
        if (m_shown.get() != shown)
            return;
        m_timeout.stop();
        // The notification is still emitting its signal here, so its deletion waits for the event
        // loop.
        m_shown.release()->deleteLater();
        m_tray.WithdrawBalloonHint();
    });
    shown->show();
    m_timeout.start(m_tray.BalloonTimeout());
}

void NotificationBalloons::Finish()
{
    m_timeout.stop();
    if (const std::unique_ptr<QWebEngineNotification> ended = std::move(m_shown))
        ended->close();
}

void NotificationBalloons::Clicked()
{
    if (!m_shown)
        return;
    const std::unique_ptr<QWebEngineNotification> clicked = std::move(m_shown);
    m_timeout.stop();
    // The window comes forward only after a double-click interval has passed.
    m_clickSettles.start();
    clicked->click();
    // The balloon is gone with the click.
    clicked->close();
}

void NotificationBalloons::BringWindowForward()
{
    // A hidden window comes back through m_restore; a minimised one loses just that flag and keeps
    // its other states, such as maximised.
    if (!m_window.isVisible())
        m_restore();
    else if (m_window.isMinimized())
        m_window.setWindowState(m_window.windowState() & ~Qt::WindowMinimized);
    m_window.raise();
    m_window.activateWindow();
}
