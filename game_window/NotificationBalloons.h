#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class QWebEngineNotification;
class QWidget;
class TTrayIcon;

// The web pages' notifications as the game window's balloons. The shared profile hands every
// notification of a page it showed (those of trusted hosts, the only ones allowed) to this
// object, which shows it as the tray icon's balloon with the title, text, icon and timeout a
// "showTip" balloon has. A click on that balloon brings the game window forward and fires the
// notification's click event; the balloon's end (the click, its timeout, or another balloon in
// its place) fires its close event.
//
// While the tray icon is hidden (the launcher's time, before a game starts or after the way
// back to it), a notification is dropped, and its page sees it closed at once: it would speak
// of a page the player has left by the time the icon is up again.
class NotificationBalloons : public QObject
{
    Q_OBJECT

public:
    // Becomes the shared profile's notification presenter, for as long as it lives. The
    // window is the game window; restore brings it back from the tray as the icon's click does.
    NotificationBalloons(TTrayIcon& tray, QWidget& window, std::function<void()> restore,
                         QObject* parent = nullptr);
    ~NotificationBalloons() override;

    void Present(std::unique_ptr<QWebEngineNotification> notification);

private:
    // Fires the shown notification's close event and forgets it.
    void Finish();
    void Clicked();
    void BringWindowForward();

    TTrayIcon& m_tray;
    QWidget& m_window;
    std::function<void()> m_restore;
    // The notification the tray's balloon shows now; none once another balloon took its place.
    std::unique_ptr<QWebEngineNotification> m_shown;
    QTimer m_timeout;
    // The balloon's click comes while its button is still down, and a window shown under that
    // grab never learns that it has the keyboard; Qt sees no release of that button either,
    // since the balloon is gone by then. The window comes once a click's time has passed.
    QTimer m_clickSettles;
};
