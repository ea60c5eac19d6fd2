#pragma once

#include "game_window/BalloonText.h"
#include "localserver/CommandProtocol.h"

#include <QString>
#include <QSystemTrayIcon>

namespace desktop {
class DesktopNotification;
}

// The notification-area icon with the balloon the game window shows: a title, a text and an icon
// are set one by one, then shown together. The notification area keeps at most 63 code units of
// the title and 255 of the text, and shows a balloon only while the icon is in it. Where the icon
// is a StatusNotifier item, the balloon goes to the desktop's notification service, and its
// title and text are made to read there as the text they are, not as markup.
class TTrayIcon : public QSystemTrayIcon
{
    Q_OBJECT

public:
    explicit TTrayIcon(QObject* parent = nullptr);

    const QString& BalloonTitle() const { return m_balloonTitle; }
    void SetBalloonTitle(const QString& title) { m_balloonTitle = title; }
    const QString& BalloonHint() const { return m_balloonHint; }
    void SetBalloonHint(const QString& hint) { m_balloonHint = hint; }
    localserver::BalloonFlags BalloonFlags() const { return m_balloonFlags; }
    void SetBalloonFlags(localserver::BalloonFlags flags) { m_balloonFlags = flags; }
    // How long a balloon stays, in milliseconds.
    int BalloonTimeout() const { return m_balloonTimeout; }
    void SetBalloonTimeout(int milliseconds) { m_balloonTimeout = milliseconds; }

    // Shows the balloon as its properties stand; nothing while the icon is hidden. It takes the
    // place of a balloon still up.
    void ShowBalloonHint();
    // Withdraws the balloon still up, if any, so that it stands over nothing the player wants.
    void WithdrawBalloonHint();
    // Whether a click on the icon reaches the program where the desktop shows it: not on a
    // StatusNotifier host that passes on no click.
    bool PassesOnClicks() const { return m_passesOnClicks; }
    // The words for a game hidden here: where the icon is, as far as the desktop tells, and the
    // click that brings it back.
    QString RestoreHint() const;

    static QSystemTrayIcon::MessageIcon MessageIconFor(localserver::BalloonFlags flags);

signals:
    // ShowBalloonHint has shown a balloon, in the place of any shown before.
    void BalloonShown();

private:
    balloon::Route Route() const;

    // Whether Qt shows this icon as a StatusNotifier item, which it decides when the icon is made.
    bool m_statusNotifierItem = false;
    bool m_passesOnClicks = true;
    // Where the balloons of a StatusNotifier item go, kept so that they can be withdrawn.
    desktop::DesktopNotification* m_notification = nullptr;
    QString m_balloonTitle;
    QString m_balloonHint;
    localserver::BalloonFlags m_balloonFlags = localserver::BalloonFlags::bfNone;
    int m_balloonTimeout = 10000;
};
