#include "GameWindowFixture.h"

#include "app/state/ProcessState.h"
#include "platform/browser/BrowserEngine.h"
#include "platform/browser/TWebBrowser.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTimer>

namespace {

int argc = 1;
char arg0[] = "game_window_test";
char* argv[] = {arg0, nullptr};

// A port that was free a moment ago, so that the window's server does not meet a real one.
std::uint16_t FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void GameWindowTest::SetUp()
{
    static bool applicationMade = false;
    ASSERT_FALSE(applicationMade) << "the engine starts once per process: run one test each";
    applicationMade = true;
    ASSERT_TRUE(m_home.isValid());
    qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CACHE_HOME", m_home.filePath(QStringLiteral("cache")).toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
    browser::PrepareEngine();
    m_app = std::make_unique<QApplication>(argc, argv);
    m_app->setApplicationDisplayName(QStringLiteral("Korvalin"));
    m_app->setQuitOnLastWindowClosed(false);
    m_http = std::make_unique<LocalHttpServer>();
    ASSERT_TRUE(m_http->Listening());
    GamePort = FreePort();
    m_services = std::make_unique<desktop::FakeDesktopServices>(
        desktop::ExecutableNaming{'/', 0, ""});
    m_window = std::make_unique<TForm2>(*m_services);
    m_window->SetPortalWindow(&m_portal);
}

void GameWindowTest::TearDown()
{
    m_window.reset();
    m_http.reset();
    m_app.reset();
}

void GameWindowTest::Serve(const QByteArray& path, const QString& head, const QString& body)
{
    m_http->Serve(path, {QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">%1"
                                        "</head><body>%2</body></html>")
                             .arg(head, body)
                             .toUtf8(),
                         "no-store",
                         {}});
}

::testing::AssertionResult GameWindowTest::StartAndWait(const QString& address)
{
    int completed = 0;
    auto connection = QObject::connect(m_window->WebBrowser1, &TWebBrowser::DocumentComplete,
                                       [&](const QString& done) {
                                           if (done == address)
                                               ++completed;
                                       });
    m_window->show();
    m_window->StartGame(address);
    const bool arrived = WaitUntil([&] { return completed > 0; });
    QObject::disconnect(connection);
    if (arrived)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the game page did not complete: "
                                         << address.toStdString();
}

std::vector<std::string> GameWindowTest::DebugLines() const
{
    std::vector<std::string> lines;
    for (const auto& line : m_services->DebugLines())
        lines.push_back(QString::fromStdU16String(line).toStdString());
    return lines;
}
