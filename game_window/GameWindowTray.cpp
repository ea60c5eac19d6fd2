#include "game_window/TTrayIcon.h"
#include "game_window/VezezGameForm.h"

#include <QSystemTrayIcon>
#include <QTimer>
#include <type_traits>
#include <variant>

// The game window in the notification area: hidden to it and back with the state and bounds it
// had, and the balloons the loopback server's commands show.

void TForm2::HideToTray()
{
    if (!isVisible())
        return;
    // Without a notification area to come back from, the window stays in the task list.
    if (!QSystemTrayIcon::isSystemTrayAvailable() || !TrayIcon1->PassesOnClicks()) {
        showMinimized();
        return;
    }
    m_hiddenState = windowState();
    m_hiddenBounds = geometry();
    hide();
    TrayIcon1->SetBalloonTitle(QStringLiteral("游戏已经最小化"));
    TrayIcon1->SetBalloonHint(TrayIcon1->RestoreHint());
    TrayIcon1->ShowBalloonHint();
}

void TForm2::RestoreFromTray()
{
    // No balloon of the tray stays over the game's window.
    if (!isVisible() || isMinimized())
        TrayIcon1->WithdrawBalloonHint();
    if (!isVisible())
        ShowAsHidden();
    if (isMinimized()) {
        m_comingBack->stop();
        setWindowState(Qt::WindowMaximized);
    }
}

// Some window managers mark a window that hides as minimised (WM_STATE Iconic), and shown as it
// is it would come back minimised, and from there maximised; others (UKUI's ukwm) maximise a
// window this large when it is mapped again. It comes back as it went.
void TForm2::ShowAsHidden()
{
    setWindowState(m_hiddenState);
    show();
    m_comingBack->start();
    if (KeepsHiddenBounds())
        setGeometry(m_hiddenBounds);
}

bool TForm2::KeepsHiddenBounds() const
{
    return m_comingBack->isActive() && m_hiddenBounds.isValid() &&
           !(m_hiddenState & (Qt::WindowMinimized | Qt::WindowMaximized));
}

void TForm2::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && KeepsHiddenBounds() && isMaximized())
        setWindowState(m_hiddenState);
}

void TForm2::PostBalloonStep(localserver::BalloonStep step)
{
    QMetaObject::invokeMethod(
        this, [this, step = std::move(step)] { ApplyBalloonStep(step); }, Qt::QueuedConnection);
}

void TForm2::ApplyBalloonStep(const localserver::BalloonStep& step)
{
    std::visit(
        [this](const auto& s) {
            using Step = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<Step, localserver::SetBalloonTitle>)
                TrayIcon1->SetBalloonTitle(QString::fromStdU16String(s.title));
            else if constexpr (std::is_same_v<Step, localserver::SetBalloonHint>)
                TrayIcon1->SetBalloonHint(QString::fromStdU16String(s.text));
            else if constexpr (std::is_same_v<Step, localserver::SetBalloonFlags>)
                TrayIcon1->SetBalloonFlags(s.flags);
            else
                TrayIcon1->ShowBalloonHint();
        },
        step);
}
