#include "launcher/LaunchRules.h"
#include "launcher/VezezEnterForm.h"
#include "platform/browser/TWebBrowser.h"
#include "platform/browser/WebAddress.h"
#include "platform/desktop/DesktopServices.h"
#include "state/ProcessState.h"

#include <QLineEdit>

// The launcher's loopback server: its events, its start and stop, and the "jumpto" command's
// hand-over to the UI thread.

void TForm1::WireServer()
{
    localserver::WireWindowServer(
        IdTCPServer0, localserver::ServerRole::Launcher, *this,
        [this](std::u16string_view line) { m_services.DebugOutput(line); });
}

void TForm1::StartLocalServer()
{
    // A server that could not come up on any port is not reported as started.
    if (localserver::StartServer(IdTCPServer0, LauncherPort, [this](std::u16string_view line) {
            m_services.DebugOutput(line);
        }))
        Edit1->setText(QStringLiteral("TCPServer Start："));
}

void TForm1::StopLocalServer()
{
    localserver::StopServer(IdTCPServer0, localserver::ServerRole::Launcher);
}

void TForm1::PostNavigate(std::u16string address)
{
    // Posted, never waited for: a stop on the UI thread waits for this connection's thread.
    QMetaObject::invokeMethod(
        this,
        [this, address = QString::fromStdU16String(address)] {
            // An empty address starts nothing in the browser, and so is no refusal.
            if (address.isEmpty() || launch::JumpAllowed(address.toStdString()))
                WebBrowser1->Navigate(address);
            else
                WebBrowser1->LogRefusal(browser::kNavigationRefused, address);
        },
        Qt::QueuedConnection);
}

void TForm1::PostBalloonStep(localserver::BalloonStep)
{
    // The launcher's server knows no balloon commands; only the game window's sends steps.
}
