#include "GameWindowFixture.h"

#include "state/ProcessState.h"
#include "platform/browser/BrowserEngine.h"
#include "platform/browser/TWebBrowser.h"
#include "platform/browser/TrustedHosts.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLabel>
#include <QProcess>
#include <QTcpServer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <optional>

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

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << '[' << texts.join(QStringLiteral(", ")).toStdString() << ']';
}

void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << '(' << rect.x() << ", " << rect.y() << ") " << rect.width() << 'x' << rect.height();
}

void FakePortal::ShowPortalWindow()
{
    calls.push_back("ShowPortalWindow");
    if (!window) {
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Portal"));
        window->setGeometry(100, 100, 400, 300);
    }
    window->show();
}

EventCounter::EventCounter(QObject* target, QEvent::Type type) : m_type(type)
{
    target->installEventFilter(this);
}

bool EventCounter::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == m_type)
        ++count;
    return false;
}

void Xdo(const QStringList& arguments)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(xdotool.waitForStarted()) << "xdotool is missing";
    // The event loop goes on while xdotool runs, so that the window sees its input at once.
    ASSERT_TRUE(WaitUntil([&] { return xdotool.state() == QProcess::NotRunning; }));
    ASSERT_EQ(xdotool.exitCode(), 0) << arguments.join(' ').toStdString();
}

QPoint ScreenPoint(const QWidget& widget, QPoint local)
{
    return widget.mapToGlobal(local);
}

QStringList BalloonTexts()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qstrcmp(widget->metaObject()->className(), "QBalloonTip") != 0 || !widget->isVisible())
            continue;
        QStringList texts;
        for (const QLabel* label : widget->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                texts << label->text();
        return texts;
    }
    return {};
}

QString RecordingScript()
{
    return QStringLiteral(
        "<script>window.seen = {keys: [], buttons: [], menus: 0};"
        "addEventListener('keydown', function (e) {"
        "  seen.keys.push((e.ctrlKey ? 'Control+' : '') + e.key); });"
        "addEventListener('mousedown', function (e) { seen.buttons.push(e.button); });"
        "addEventListener('contextmenu', function () { seen.menus++; });</script>");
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
    m_app->setApplicationName(QStringLiteral("Korvalin"));
    m_app->setQuitOnLastWindowClosed(false);
    m_http = std::make_unique<LocalHttpServer>();
    ASSERT_TRUE(m_http->Listening());
    // The test server's pages stand for the operator's.
    browser::ProcessTrustedHosts().Add(m_http->HostAndPort());
    GamePort = FreePort();
    m_services =
        std::make_unique<desktop::FakeDesktopServices>(desktop::ExecutableNaming{'/', 0, ""});
    m_window = std::make_unique<TForm2>(*m_services);
    m_window->SetPortalWindow(&m_portal);
    QObject::connect(m_window->WebBrowser1, &TWebBrowser::DocumentComplete,
                     [this](const QString& address) { m_completed << address; });
}

void GameWindowTest::TearDown()
{
    m_window.reset();
    m_portal.window.reset();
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

void GameWindowTest::ServeRecordingPage(const QByteArray& path, const QString& title)
{
    Serve(path, QStringLiteral("<title>%1</title>").arg(title) + RecordingScript(),
          QStringLiteral("<p>game</p>"));
}

::testing::AssertionResult GameWindowTest::StartAndWait(const QString& address)
{
    const int before = Completed(address);
    m_window->show();
    m_window->StartGame(address);
    if (WaitUntil([&] { return Completed(address) > before; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the game page did not complete: " << address.toStdString();
}

::testing::AssertionResult GameWindowTest::FocusPage()
{
    m_window->activateWindow();
    const bool focused = WaitUntil([&] {
        return m_window->isActiveWindow() &&
               m_window->WebBrowser1->IsInside(QApplication::focusWidget());
    });
    if (focused)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the page did not get the keyboard focus";
}

QVariant GameWindowTest::Evaluate(const QString& expression)
{
    auto* view = m_window->WebBrowser1->findChild<QWebEngineView*>();
    if (!view)
        return {};
    // The answer may come after a wait that gave up; it must not outlive its place.
    auto result = std::make_shared<std::optional<QVariant>>();
    view->page()->runJavaScript(expression, [result](const QVariant& value) { *result = value; });
    WaitUntil([&] { return result->has_value(); });
    return result->value_or(QVariant());
}

QStringList GameWindowTest::DebugLines() const
{
    QStringList lines;
    for (const auto& line : m_services->DebugLines())
        lines << QString::fromStdU16String(line);
    return lines;
}
