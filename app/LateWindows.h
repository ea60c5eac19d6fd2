#pragma once

#include "app/StartUp.h"
#include "window_common/GameWindow.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <optional>
#include <vector>

class TForm1;

// Makes the game window and the close-tip window, which stay hidden until the first game start,
// once the launcher shows its portal, so that their making does not hold up the portal's first
// frame: right after the launcher's browser has painted a page other than the blank one, at the
// latest kBound after the message loop starts, and at once when a game start comes first. Until
// then it stands in for the game window towards the launcher.
class LateWindows : public QObject, public GameWindow
{
public:
    static constexpr int kBoundMs = 3000;

    // The factories and the services must outlive this. Without a launcher, the windows come at
    // the bound.
    LateWindows(const FormFactories& factories, desktop::DesktopServices& services,
                TForm1* launcher);

    // Makes the two windows, in order, once. When making one fails, the launcher hides, the loop
    // is asked to end and Failure() holds the error box's text; the windows after it are not made.
    void Create();
    const std::optional<QString>& Failure() const { return m_failure; }

    void OpenGame(const QString& address, const QString& shortcutName) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Watch(QObject* object);
    void StopWatching();

    const FormFactories& m_factories;
    desktop::DesktopServices& m_services;
    TForm1* m_launcher;
    bool m_created = false;
    bool m_pageArrived = false;
    std::vector<QPointer<QObject>> m_watched;
    QTimer m_bound;
    std::optional<QString> m_failure;
};
