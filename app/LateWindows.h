#pragma once

#include "app/StartUp.h"
#include "window_common/GameWindow.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

class TForm1;

// Makes the game window and the close-tip window, which stay hidden until the first game start,
// once the launcher shows its portal, so that their making does not hold up the portal's first
// frames: kSettleMs after the launcher's page, or a frame in it, has finished loading a document
// other than the blank page, at the latest kBoundMs after the message loop starts, and at once when
// a game start comes first. Until then it stands in for the game window towards the launcher.
class LateWindows : public QObject, public GameWindow
{
public:
    // A loaded page's first frames reach the screen within tens of milliseconds, and a game
    // start before the windows are made makes them then; so the wait can be long.
    static constexpr int kSettleMs = 1000;
    static constexpr int kBoundMs = 5000;

    // The factories and the services must outlive this. Without a launcher, the windows come at
    // the bound.
    LateWindows(const FormFactories& factories, desktop::DesktopServices& services,
                TForm1* launcher);

    // Makes the two windows, in order, once. When making one fails, the launcher hides, the loop
    // is asked to end and Failure() holds the error box's text; the windows after it are not made.
    void Create();
    const std::optional<QString>& Failure() const { return m_failure; }

    void OpenGame(const QString& address, const QString& shortcutName) override;

private:
    const FormFactories& m_factories;
    desktop::DesktopServices& m_services;
    TForm1* m_launcher;
    bool m_created = false;
    QTimer m_due;
    std::optional<QString> m_failure;
};
