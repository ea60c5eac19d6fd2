/*
 * Runs one creation step from whichever comes first, a single-shot timer or a game start. Page
 * loads can only bring the timer forward, and a failure is stored rather than thrown, for start-up
 * to read once the loop has ended.
 */
#include "LateWindows.h"

#include "game_window/VezezGameForm.h"
#include "launcher/VezezEnterForm.h"
#include "platform/browser/TWebBrowser.h"
#include "state/ProcessState.h"

#include <QCoreApplication>
#include <exception>

LateWindows::LateWindows(const FormFactories& factories, desktop::DesktopServices& services,
                         TForm1* launcher)
    : m_factories(factories), m_services(services), m_launcher(launcher)
{
    m_due.setSingleShot(true);
    connect(&m_due, &QTimer::timeout, this, &LateWindows::Create);
    m_due.start(kBoundMs);
    if (!launcher)
        return;
    launcher->SetGameWindow(this);
    connect(launcher->WebBrowser1, &TWebBrowser::DocumentComplete, this,
            [this](const QString& address) {
                // With 4000 ms left the wait restarts at 1000; with 600 left it stays. Once the
                // timer has stopped, remainingTime() is -1, so later pages start nothing.
                if (address != QStringLiteral("about:blank") && m_due.remainingTime() > kSettleMs)
                    m_due.start(kSettleMs);
            });
}

void LateWindows::Create()
{
    if (m_created)
        return;
    // Set before the factories run, so that neither a nested call nor one after a failure makes
    // windows again.
    m_created = true;
    m_due.stop();
    try {
        m_factories.createGameWindow(m_services);
        m_factories.createTipWindow(m_services);
    } catch (const std::exception& error) {
        m_failure = QString::fromStdString(ErrorBoxText(error.what()));
    } catch (...) {
        // An empty text still counts as a failure, because the optional then holds a value.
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
