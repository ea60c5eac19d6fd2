/*
 * Builds and takes down the world a launcher test runs in: the Qt application, recorded desktop
 * services, the launcher window and, on request, local web servers. SetUp prepares the engine and
 * the port, Open then creates the window and starts logging its navigations, and the waiting
 * helpers read those logs. The forms are process-wide pointers, so TearDown must clear them before
 * the application goes.
 */
#include "LauncherFixture.h"

#include "game_window/VezezGameForm.h"
#include "launcher/VezezEnterForm.h"
#include "platform/browser/BrowserEngine.h"
#include "platform/browser/TWebBrowser.h"
#include "platform/browser/TrustedHosts.h"
#include "platform/codepage/Utf8.h"
#include "state/ProcessState.h"

#include <QWindow>

namespace launcher_test {
namespace {

// QApplication keeps a reference to argc and uses argv throughout its life, so these live at file
// scope.
int argc = 1;
char arg0[] = "launcher_window_test";
char* argv[] = {arg0, nullptr};

} // namespace

void LauncherWindow::SetUp()
{
    static bool applicationMade = false;
    // A second test in the same process stops here, before the engine is touched again.
    ASSERT_FALSE(applicationMade) << "the engine starts once per process: run one test each";
    applicationMade = true;
    browser::PrepareEngine();
    m_app = std::make_unique<QApplication>(argc, argv);
    m_fake = std::make_unique<desktop::FakeDesktopServices>(desktop::ExecutableNaming{'/', 0, ""});
    m_fake->executablePath = u"/opt/korvalin/korvalin";
    m_fake->desktopDirectory = codepage::FromUtf8(m_home.Desktop().string());
    m_fake->programsFolder =
        codepage::FromUtf8((m_home.Home() / ".local/share/applications").string());
    m_fake->startupFolder = codepage::FromUtf8((m_home.Config() / "autostart").string());
    LauncherPort = FreePort();
}

void LauncherWindow::TearDown()
{
    // Form2 goes first, since tests hand it Form1 as its portal window. Both must be gone before
    // the QApplication, as widgets cannot outlive it. Deleting null does nothing, so a test
    // without Form2 needs no special case.
    delete Form2;
    Form2 = nullptr;
    delete Form1;
    Form1 = nullptr;
    m_server.reset();
    m_app.reset();
}

TForm1& LauncherWindow::Open(const std::function<void()>& beforeCreate,
                             desktop::DesktopServices* services)
{
    Form1 = new TForm1(services ? *services : *m_fake);
    // Connected before FormCreate so that the first blank page is logged too.
    QObject::connect(Form1->WebBrowser1, &TWebBrowser::NavigateComplete2,
                     [this](const QString& address) { m_navigated << address; });
    QObject::connect(Form1->WebBrowser1, &TWebBrowser::DocumentComplete,
                     [this](const QString& address) { m_completed << address; });
    if (beforeCreate)
        beforeCreate();
    Form1->FormCreate();
    Form1->show();
    // EXPECT and not ASSERT, because a function returning a value cannot use ASSERT.
    EXPECT_TRUE(WaitUntil([] { return Form1->isVisible() && Form1->windowHandle()->isExposed(); }));
    return *Form1;
}

TForm1& LauncherWindow::OpenManual()
{
    return Open([] { JumpId = 0; });
}

LocalHttpServer& LauncherWindow::Server()
{
    if (!m_server) {
        m_server = std::make_unique<LocalHttpServer>();
        // The test server's pages stand for the operator's.
        browser::ProcessTrustedHosts().Add(m_server->HostAndPort());
    }
    return *m_server;
}

std::unique_ptr<DemoSite> LauncherWindow::DemoSiteOnTheResourceHost()
{
    const auto log = QString::fromStdString((m_home.Root() / "requests.log").string());
    std::unique_ptr<DemoSite> site;
    // Each try builds a new site; one that did not get the expected port is replaced at the next
    // try.
    const bool served = WaitUntil(
        [&] {
            site = std::make_unique<DemoSite>(KORVALIN_DEMO_PORT, log);
            return site->Port() == KORVALIN_DEMO_PORT;
        },
        kResourcePortWait);
    return served ? std::move(site) : nullptr;
}

::testing::AssertionResult LauncherWindow::NavigateAndWait(const QString& address)
{
    // Counting first keeps an earlier visit from satisfying the wait: with about:blank completed
    // once, a second completion is needed.
    const auto before = m_completed.count(address);
    Form1->WebBrowser1->Navigate(address);
    if (WaitUntil([&] { return m_completed.count(address) > before; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "no document completed at " << address.toStdString()
           << "; navigated: " << m_navigated.join(QStringLiteral(", ")).toStdString();
}

QPoint LauncherWindow::OnScreen(QWidget* widget, QPoint at)
{
    // (-1, -1) means the centre, so that point itself cannot be requested.
    if (at == QPoint(-1, -1))
        at = widget->rect().center();
    return widget->mapToGlobal(at);
}

} // namespace launcher_test
