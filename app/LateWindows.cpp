#include "LateWindows.h"

#include "game_window/VezezGameForm.h"
#include "launcher/VezezEnterForm.h"
#include "platform/browser/TWebBrowser.h"
#include "state/ProcessState.h"

#include <QCoreApplication>
#include <QEvent>
#include <exception>

LateWindows::LateWindows(const FormFactories& factories, desktop::DesktopServices& services,
                         TForm1* launcher)
    : m_factories(factories), m_services(services), m_launcher(launcher)
{
    m_bound.setSingleShot(true);
    connect(&m_bound, &QTimer::timeout, this, &LateWindows::Create);
    m_bound.start(kBoundMs);
    if (!launcher)
        return;
    launcher->SetGameWindow(this);
    connect(launcher->WebBrowser1, &TWebBrowser::NavigateComplete2, this,
            [this](const QString& address) {
                if (address != QStringLiteral("about:blank"))
                    m_pageArrived = true;
            });
    Watch(launcher->WebBrowser1);
}

void LateWindows::Create()
{
    if (m_created)
        return;
    m_created = true;
    m_bound.stop();
    StopWatching();
    try {
        m_factories.createGameWindow(m_services);
        m_factories.createTipWindow(m_services);
    } catch (const std::exception& error) {
        m_failure = QString::fromStdString(ErrorBoxText(error.what()));
    } catch (...) {
        m_failure = QString();
    }
    if (!m_failure)
        return;
    // The error box stands alone, as it does when the launcher cannot be made.
    if (m_launcher)
        m_launcher->hide();
    QCoreApplication::exit(0);
}

void LateWindows::OpenGame(const QString& address, const QString& shortcutName)
{
    Create();
    if (Form2 && !m_failure)
        static_cast<GameWindow*>(Form2)->OpenGame(address, shortcutName);
}

bool LateWindows::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ChildAdded)
        Watch(static_cast<QChildEvent*>(event)->child());
    else if (event->type() == QEvent::Paint && m_pageArrived)
        // Queued: the frame being painted reaches the screen first.
        QMetaObject::invokeMethod(this, &LateWindows::Create, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void LateWindows::Watch(QObject* object)
{
    object->installEventFilter(this);
    m_watched.emplace_back(object);
    for (QObject* child : object->children())
        Watch(child);
}

void LateWindows::StopWatching()
{
    for (const auto& object : m_watched)
        if (object)
            object->removeEventFilter(this);
    m_watched.clear();
}
