/*
 * Supplies what the game window tests share: a window wired to fake services and a fake portal, a
 * local page server, real input through xdotool, and ways to look into the page, the balloon and
 * the debug lines. SetUp starts the engine before it builds the window, and TearDown takes them
 * down in reverse. Tests then serve a page, start it with StartAndWait and give it the focus with
 * FocusPage before they send keys. Evaluate reads back what the recording script in the page has
 * seen.
 */
#include "GameWindowFixture.h"

#include "platform/browser/TWebBrowser.h"
#include "state/ProcessState.h"

#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <optional>

// Lets GoogleTest print a rectangle as "(96, 53) 1727x946" when a comparison fails.
void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << '(' << rect.x() << ", " << rect.y() << ") " << rect.width() << 'x' << rect.height();
}

// Records the call even when the window exists already; the window is built at the first call and
// shown again by later ones.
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

// Returning false passes the event on, so counting does not change what the target does.
bool EventCounter::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == m_type)
        ++count;
    return false;
}

// Installed on the application, the filter sees mouse events for every receiver, so one press that
// Qt hands on from a child to its parent can give several lines.
MouseLog::MouseLog(std::vector<std::pair<const QObject*, std::string>> names)
    : m_names(std::move(names))
{
    qApp->installEventFilter(this);
}

MouseLog::~MouseLog()
{
    qApp->removeEventFilter(this);
}

std::string MouseLog::Text() const
{
    std::string text;
    for (const std::string& line : m_lines)
        text += line + '\n';
    return text;
}

// Adds a line such as "press to cross at (12, 30), buttons 1". The buttons are those still held
// after the event, so releasing the only one gives 0.
bool MouseLog::eventFilter(QObject* watched, QEvent* event)
{
    const char* kind = nullptr;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        kind = "press";
        break;
    case QEvent::MouseButtonRelease:
        kind = "release";
        break;
    case QEvent::MouseButtonDblClick:
        kind = "double click";
        break;
    case QEvent::MouseMove:
        kind = "move";
        break;
    default:
        return false;
    }
    // The cast holds because the switch has returned for all but the four mouse event types.
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->globalPosition().toPoint();
    std::string name = watched->metaObject()->className();
    // The given pointers are only compared, never followed; a receiver without a given name keeps
    // its class name.
    for (const auto& [object, given] : m_names) {
        if (object == watched)
            name = given;
    }
    m_lines.push_back(std::string(kind) + " to " + name + " at (" + std::to_string(at.x()) + ", " +
                      std::to_string(at.y()) + "), buttons " +
                      std::to_string(mouse->buttons().toInt()));
    return false;
}

// A failed ASSERT here marks the test as failed but leaves only this function, so the caller goes
// on.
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

// Gives the texts of the first visible balloon, or an empty list if there is none. The balloon's
// class is private to Qt, so it is recognised by its class name; labels without text are left out.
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

// Each load makes a new seen object, so the lists start empty after a reload. Ctrl is noted as a
// prefix, and pressing Ctrl itself gives "Control+Control", since ctrlKey is already set by then.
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
    ASSERT_NO_FATAL_FAILURE(m_engine.Start());
    m_engine.Application().setApplicationName(QStringLiteral("Korvalin"));
    // Tests hide and close windows, and the application has to live on when none is left.
    m_engine.Application().setQuitOnLastWindowClosed(false);
    m_http = &m_engine.Server();
    // Set before the window is built, so that a server it starts listens on this test's port.
    GamePort = FreePort();
    m_services =
        std::make_unique<desktop::FakeDesktopServices>(desktop::ExecutableNaming{'/', 0, ""});
    m_window = std::make_unique<TForm2>(*m_services);
    m_window->SetPortalWindow(&m_portal);
    // Keeps every completed address, repeats included, so that a reload can be told from the first
    // load by counting.
    QObject::connect(m_window->WebBrowser1, &TWebBrowser::DocumentComplete,
                     [this](const QString& address) { m_completed << address; });
}

void GameWindowTest::TearDown()
{
    // The windows go while the engine is still running, since widgets and web pages need a live
    // application to be destroyed in.
    m_window.reset();
    m_portal.window.reset();
    m_engine.Stop();
}

void GameWindowTest::Serve(const QByteArray& path, const QString& head, const QString& body)
{
    // "no-store" keeps the page out of the browser's cache, so that each load reaches the server
    // and shows in its count.
    m_http->Serve(path, {HtmlPage(head, body), "no-store", {}});
}

void GameWindowTest::ServeRecordingPage(const QByteArray& path, const QString& title)
{
    Serve(path, QStringLiteral("<title>%1</title>").arg(title) + RecordingScript(),
          QStringLiteral("<p>game</p>"));
}

::testing::AssertionResult GameWindowTest::StartAndWait(const QString& address)
{
    // Taken before the start, so an address that completed once already has to complete again:
    // with 1 before, the wait ends at 2.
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
    // Qt's side is awaited first; the page is asked only once the window is active and the focus
    // is inside the browser.
    m_window->activateWindow();
    // The renderer is told of the focus apart from the keys, and drops a key that comes before
    // its page has the focus: the page's own word is waited for too.
    const bool focused =
        WaitUntil([&] {
            return m_window->isActiveWindow() &&
                   m_window->WebBrowser1->IsInside(QApplication::focusWidget());
        }) &&
        WaitUntil([&] { return Evaluate(QStringLiteral("document.hasFocus()")).toBool(); });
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
    // The script runs asynchronously. The optional tells "no answer yet" from an answer that is
    // itself an invalid value, such as undefined.
    view->page()->runJavaScript(expression, [result](const QVariant& value) { *result = value; });
    WaitUntil([&] { return result->has_value(); });
    // Without an answer in time the result is an invalid QVariant, which reads as false, 0 or an
    // empty list, so callers that poll simply ask again.
    return result->value_or(QVariant());
}

QStringList GameWindowTest::DebugLines() const
{
    QStringList lines;
    for (const auto& line : m_services->DebugLines())
        lines << QString::fromStdU16String(line);
    return lines;
}
