// The launcher window in the X session of scripts/xsession.sh (openbox, no compositor), driven
// with the real pointer through xdotool. One test per process: the engine starts once in each.
#include "LauncherTestSupport.h"
#include "app/state/ProcessState.h"
#include "browser/LocalHttpServer.h"
#include "controls/TGraphicBtn.h"
#include "desktop/PrivateHome.h"
#include "game_window/VezezGameForm.h"
#include "launcher/VezezEnterForm.h"
#include "platform/browser/BrowserEngine.h"
#include "platform/browser/TWebBrowser.h"
#include "platform/codepage/Utf8.h"
#include "platform/desktop/FakeDesktopServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << '[' << texts.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace {

using namespace launcher_test;
namespace fs = std::filesystem;

int argc = 1;
char arg0[] = "launcher_window_test";
char* argv[] = {arg0, nullptr};

const QString kBlank = QStringLiteral("about:blank");
// The default build's resource host.
const QString kResourceHost = QStringLiteral("http://127.0.0.1:18631");
// Other programs on the machine (another checkout's tests, a demo) may hold its port a while.
constexpr int kResourcePortWait = 120000;

// Counts the window-system presses that reach a window or anything inside it. Qt hands an
// ignored press on to the parents; those deliveries are the same press.
class PressCounter : public QObject
{
public:
    explicit PressCounter(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }
    int presses = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress || !event->spontaneous() ||
            !watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != m_window)
            return false;
        const auto timestamp = static_cast<QMouseEvent*>(event)->timestamp();
        if (presses == 0 || timestamp != m_lastTimestamp)
            ++presses;
        m_lastTimestamp = timestamp;
        return false;
    }

private:
    QWidget* m_window;
    quint64 m_lastTimestamp = 0;
};

class LauncherWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static bool applicationMade = false;
        ASSERT_FALSE(applicationMade) << "the engine starts once per process: run one test each";
        applicationMade = true;
        browser::PrepareEngine();
        m_app = std::make_unique<QApplication>(argc, argv);
        m_fake =
            std::make_unique<desktop::FakeDesktopServices>(desktop::ExecutableNaming{'/', 0, ""});
        m_fake->executablePath = u"/opt/korvalin/korvalin";
        m_fake->desktopDirectory = codepage::FromUtf8(m_home.Desktop().string());
        m_fake->programsFolder =
            codepage::FromUtf8((m_home.Home() / ".local/share/applications").string());
        m_fake->startupFolder = codepage::FromUtf8((m_home.Config() / "autostart").string());
        LauncherPort = FreePort();
    }

    void TearDown() override
    {
        delete Form2;
        Form2 = nullptr;
        delete Form1;
        Form1 = nullptr;
        m_server.reset();
        m_app.reset();
    }

    // Creates the launcher as start-up does, with `beforeCreate` run between its construction
    // and its FormCreate, and shows it.
    TForm1& Open(const std::function<void()>& beforeCreate = {},
                 desktop::DesktopServices* services = nullptr)
    {
        Form1 = new TForm1(services ? *services : *m_fake);
        QObject::connect(Form1->WebBrowser1, &TWebBrowser::NavigateComplete2,
                         [this](const QString& address) { m_navigated << address; });
        QObject::connect(Form1->WebBrowser1, &TWebBrowser::DocumentComplete,
                         [this](const QString& address) { m_completed << address; });
        if (beforeCreate)
            beforeCreate();
        Form1->FormCreate();
        Form1->show();
        EXPECT_TRUE(
            WaitUntil([] { return Form1->isVisible() && Form1->windowHandle()->isExposed(); }));
        return *Form1;
    }

    TForm1& OpenManual()
    {
        return Open([] { JumpId = 0; });
    }

    LocalHttpServer& Server()
    {
        if (!m_server)
            m_server = std::make_unique<LocalHttpServer>();
        return *m_server;
    }
    QString At(const QString& path) { return Server().Address(path); }

    // The demo site where the build expects the resource host, logging into the test's home.
    std::unique_ptr<DemoSite> DemoSiteOnTheResourceHost()
    {
        const auto log = QString::fromStdString((m_home.Root() / "requests.log").string());
        std::unique_ptr<DemoSite> site;
        if (WaitUntil(
                [&] {
                    site = std::make_unique<DemoSite>(18631, log);
                    return site->Port() == 18631;
                },
                kResourcePortWait))
            return site;
        return nullptr;
    }

    ::testing::AssertionResult NavigateAndWait(const QString& address)
    {
        const auto before = m_completed.count(address);
        Form1->WebBrowser1->Navigate(address);
        if (WaitUntil([&] { return m_completed.count(address) > before; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "no document completed at " << address.toStdString()
               << "; navigated: " << m_navigated.join(QStringLiteral(", ")).toStdString();
    }

    // A point of a control on the screen, by default its centre.
    static QPoint OnScreen(QWidget* widget, QPoint at = {-1, -1})
    {
        if (at == QPoint(-1, -1))
            at = widget->rect().center();
        return widget->mapToGlobal(at);
    }

    PrivateHome m_home;
    std::unique_ptr<QApplication> m_app;
    std::unique_ptr<desktop::FakeDesktopServices> m_fake;
    std::unique_ptr<LocalHttpServer> m_server;
    QStringList m_navigated;
    QStringList m_completed;
};

struct ControlRow
{
    const char* name;
    const char* parent;
    QRect geometry;
};

// The layout table; the pictures take the size of their artwork.
const ControlRow kLayout[] = {
    {"Image1", "Form1", {0, 0, 1280, 800}},    {"Image2", "Form1", {528, 668, 424, 37}},
    {"Edit1", "Form1", {136, 664, 329, 21}},   {"Button1", "Form1", {390, 691, 75, 25}},
    {"Panel1", "Form1", {516, 229, 119, 37}},  {"GraphicButton0", "Panel1", {0, 5, 82, 25}},
    {"Panel2", "Form1", {644, 229, 138, 36}},  {"GraphicButton2", "Panel2", {29, 5, 82, 25}},
    {"Panel3", "Form1", {786, 229, 140, 36}},  {"GraphicButton3", "Panel3", {39, 5, 82, 25}},
    {"Panel4", "Form1", {937, 229, 135, 36}},  {"GraphicButton4", "Panel4", {32, 5, 82, 25}},
    {"Panel5", "Form1", {1148, 165, 30, 32}},  {"GraphicButton5", "Panel5", {0, 0, 30, 30}},
    {"Panel6", "Form1", {429, 280, 705, 384}}, {"WebBrowser1", "Panel6", {-2, -2, 709, 388}},
    {"Panel7", "Form1", {1120, 167, 26, 26}},  {"GraphicButton1", "Panel7", {0, 0, 26, 26}},
    {"Panel8", "Form1", {980, 675, 91, 28}},   {"GraphicButton6", "Panel8", {8, -2, 115, 28}},
};

TEST_F(LauncherWindow, IsLaidOutFramelessAndCentredWithItsServerAndShortcut)
{
    TForm1& form = Open();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(form.geometry(),
              QRect((screen.width() - 1280) / 2, (screen.height() - 768) / 2, 1280, 768));
    EXPECT_EQ(form.frameGeometry(), form.geometry()) << "no frame or title bar";
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(form.parentWidget(), nullptr) << "a top-level window of its own";
    EXPECT_EQ(form.windowTitle(), "Korvalin");
    EXPECT_EQ(form.font().family(), "Tahoma");
    EXPECT_EQ(form.font().pixelSize(), 11);

    for (const auto& row : kLayout) {
        SCOPED_TRACE(row.name);
        auto* control = form.findChild<QWidget*>(QString::fromLatin1(row.name));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->parentWidget()->objectName(), row.parent);
        EXPECT_EQ(control->geometry(), row.geometry);
    }
    EXPECT_EQ(form.Label1->text(), "v17.05.22.01");
    EXPECT_EQ(form.Label1->pos(), QPoint(1149, 712));
    EXPECT_EQ(form.Label1->palette().color(QPalette::WindowText), QColor(0x80, 0x80, 0x80));
    EXPECT_GE(form.Label1->width(), form.Label1->sizeHint().width()) << "the version is not cut";
    EXPECT_EQ(form.Button1->text(), "GO");

    EXPECT_FALSE(form.Edit1->isVisible());
    EXPECT_FALSE(form.Button1->isVisible());
    EXPECT_EQ(form.Edit1->text(), "TCPServer Start：");
    EXPECT_TRUE(form.Timer1->isActive());
    EXPECT_EQ(form.Timer1->interval(), 60000);
    EXPECT_TRUE(form.IdTCPServer0.Active());
    EXPECT_EQ(form.IdTCPServer0.MaxConnections(), 0u);
    EXPECT_TRUE(Listening(LauncherPort));

    // The portal's redirect page was asked for; with no resource server the engine's error page
    // stands in and leaves the launcher as it is.
    ASSERT_TRUE(WaitUntil([&] { return m_navigated.size() >= 2; }));
    EXPECT_EQ(m_navigated.first(), kBlank);
    EXPECT_FALSE(FirstBlankLoad);
    EXPECT_TRUE(form.isVisible());

    EXPECT_EQ(form.ShortcutName, "korvalin");
    ASSERT_EQ(m_fake->shortcutCalls.size(), 3u);
    EXPECT_EQ(m_fake->shortcutCalls[0].target, u"/opt/korvalin/korvalin");
    EXPECT_EQ(m_fake->shortcutCalls[0].baseName, u"korvalin");
    EXPECT_EQ(m_fake->shortcutCalls[0].description, m_fake->desktopDirectory);
}

TEST_F(LauncherWindow, AClickOnASeeThroughPixelReachesTheWindowBelow)
{
    // A window below the launcher, covering the screen. A click raises the window it reaches,
    // so the launcher's own part is clicked first.
    QWidget below;
    below.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    below.setGeometry(QGuiApplication::primaryScreen()->geometry());
    below.setStyleSheet(QStringLiteral("background: #3a6ea5"));
    below.show();
    ASSERT_TRUE(WaitUntil([&] { return below.windowHandle()->isExposed(); }));
    PressCounter belowPresses(&below);
    TForm1& form = OpenManual();
    const QPoint opaque = OnScreen(form.Panel2, {10, 18});
    ASSERT_TRUE(WaitUntil([&] { return ScreenPixel(opaque) != QColor(0x3a, 0x6e, 0xa5); }))
        << "the launcher is on top";
    PressCounter launcherPresses(&form);

    // A panel beside its button is opaque and covered: the launcher takes the press, the
    // window below gets nothing, and the launcher does not move.
    const QPoint at = form.pos();
    ASSERT_TRUE(ClickAt(opaque));
    EXPECT_TRUE(WaitUntil([&] { return launcherPresses.presses == 1; }));
    EXPECT_EQ(form.pos(), at);

    // The frame's top-left corner is fully transparent: the launcher's shape leaves it out.
    const QPoint seeThrough = form.mapToGlobal(QPoint(10, 10));
    ASSERT_FALSE(form.mask().contains(QPoint(10, 10)));
    EXPECT_EQ(ScreenPixel(seeThrough), QColor(0x3a, 0x6e, 0xa5))
        << "the window below shows through";
    ASSERT_TRUE(ClickAt(seeThrough));
    EXPECT_TRUE(WaitUntil([&] { return belowPresses.presses == 1; }));
    EXPECT_EQ(launcherPresses.presses, 1);
}

// Holds a mouse button down until the object goes, so that no later test meets it held.
class HeldButton
{
public:
    HeldButton() { m_down = Xdo({"mousedown", "1"}); }
    ~HeldButton() { Xdo({"mouseup", "1"}); }
    bool Down() const { return m_down; }

private:
    bool m_down = false;
};

TEST_F(LauncherWindow, DraggingAnOpaqueUncoveredPartMovesIt)
{
    TForm1& form = OpenManual();
    const QPoint start = form.pos();
    // The name on the banner: artwork with no control over it.
    const QPoint grip = form.mapToGlobal(QPoint(250, 440));
    PressCounter launcherPresses(&form);
    ASSERT_TRUE(Xdo({"mousemove", QString::number(grip.x()), QString::number(grip.y())}));
    const QPoint step(10, 5);
    {
        HeldButton held;
        ASSERT_TRUE(held.Down());
        ASSERT_TRUE(WaitUntil([&] { return launcherPresses.presses == 1; }));
        // The window manager moves the window from here on; the window itself hears of its
        // place when the button goes up.
        QPoint pointer = grip;
        for (int i = 1; i <= 10; ++i) {
            pointer += step;
            ASSERT_TRUE(
                Xdo({"mousemove", QString::number(pointer.x()), QString::number(pointer.y())}));
            if (i == 1) {
                ASSERT_TRUE(WaitUntil([&] { return XPosition(form.winId()) == start + step; }))
                    << "the window does not follow the pointer";
            }
        }
    }
    EXPECT_TRUE(WaitUntil([&] { return form.pos() == start + 10 * step; }))
        << "at " << form.pos().x() << "," << form.pos().y();
    EXPECT_EQ(launcherPresses.presses, 1);
}

TEST_F(LauncherWindow, TheFirstBlankPageIsDecoratedOnceWhileThePortalLoads)
{
    // A resource host that takes the request for the redirect page and never answers.
    QTcpServer silentHost;
    ASSERT_TRUE(WaitUntil([&] { return silentHost.listen(QHostAddress::LocalHost, 18631); },
                          kResourcePortWait))
        << "port 18631 stays taken";
    TForm1& form = Open();
    ASSERT_TRUE(WaitUntil([&] { return m_navigated.contains(kBlank); }));
    EXPECT_FALSE(FirstBlankLoad);
    ASSERT_TRUE(WaitUntil([&] { return silentHost.hasPendingConnections(); }))
        << "the portal is loading";

    const QPoint page = OnScreen(form.Panel6, {352, 300});
    EXPECT_TRUE(WaitUntil([&] { return ScreenPixel(page) == QColor(0x0e, 0x09, 0x05); }))
        << ScreenPixel(page).name().toStdString();
    form.WebBrowser1->ExecScript(
        QStringLiteral("new Image().src = '%1?' + encodeURIComponent([document.body.innerText, "
                       "getComputedStyle(document.body).backgroundColor, "
                       "getComputedStyle(document.querySelector('p')).textAlign, "
                       "document.body.scroll].join('|'));")
            .arg(At(QStringLiteral("/state"))));
    ASSERT_TRUE(WaitUntil([&] { return Server().Count("/state") == 1; }));
    EXPECT_EQ(QUrl::fromPercentEncoding(Server().Requests("/state").at(0).query),
              QStringLiteral("loading……|rgb(14, 9, 5)|-webkit-center|no"));

    // A later blank page stays plain.
    ASSERT_TRUE(NavigateAndWait(kBlank));
    EXPECT_EQ(m_navigated.count(kBlank), 2);
    EXPECT_TRUE(WaitUntil([&] { return ScreenPixel(page) == QColor(Qt::white); }))
        << ScreenPixel(page).name().toStdString();
}

TEST_F(LauncherWindow, ThePortalLoadsThroughTheRedirectPage)
{
    const auto site = DemoSiteOnTheResourceHost();
    ASSERT_TRUE(site) << "the demo site could not take port 18631";
    TForm1& form = Open();
    const QString portal = kResourceHost + QStringLiteral("/portal/index.html");
    ASSERT_TRUE(WaitUntil([&] { return m_completed.contains(portal); }));
    EXPECT_EQ(form.WebBrowser1->LocationURL(), portal);
    EXPECT_TRUE(form.isVisible());

    const QRegularExpression redirect(QStringLiteral(
        "^GET /publish/hot_update/url_redirect/jump7\\.html\\?type=0&ver=(\\d{1,5})$"));
    const QStringList requests = site->Requests();
    const auto redirectAt = requests.indexOf(redirect);
    ASSERT_GE(redirectAt, 0) << requests.join(QStringLiteral("; ")).toStdString();
    EXPECT_LE(redirect.match(requests[redirectAt]).captured(1).toInt(), 32767);
    EXPECT_GT(requests.indexOf(QStringLiteral("GET /portal/index.html")), redirectAt);
    const QRegularExpression redirectAddress(
        QStringLiteral("^%1/publish/hot_update/url_redirect/jump7\\.html\\?type=0&ver=\\d{1,5}$")
            .arg(QRegularExpression::escape(kResourceHost)));
    EXPECT_EQ(m_navigated.indexOf(redirectAddress), 1)
        << "the redirect page arrives right after the blank page: "
        << m_navigated.join(", ").toStdString();
}

TEST_F(LauncherWindow, LinkButtonsOpenTheirPagesInTheDefaultBrowserAndMinimiseIconifies)
{
    const auto record = m_home.Root() / "opened";
    const auto opener = m_home.Dir().Write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" +
                                                               record.string() + "'\n");
    fs::permissions(opener, fs::perms::owner_all);
    m_home.Environment().Set("PATH", opener.parent_path().string() + ":" + std::getenv("PATH"));
    auto services = desktop::CreateDesktopServices(u"");
    TForm1& form = Open({}, services.get());

    struct Link
    {
        const char* name;
        TGraphicButton* button;
        int type;
    };
    const Link links[] = {{"OfficialSite", form.GraphicButton0, 1},
                          {"TopUp", form.GraphicButton2, 2},
                          {"Service", form.GraphicButton3, 3},
                          {"Forum", form.GraphicButton4, 4}};
    int opened = 0;
    for (const auto& link : links) {
        SCOPED_TRACE(link.name);
        ASSERT_TRUE(ClickAt(OnScreen(link.button)));
        QStringList lines;
        ASSERT_TRUE(WaitUntil([&] {
            QFile file(QString::fromStdString(record.string()));
            lines = file.open(QIODevice::ReadOnly)
                        ? QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)
                        : QStringList();
            return lines.size() > opened;
        }));
        ASSERT_EQ(lines.size(), ++opened) << "one opener run per click";
        const QRegularExpression address(
            QStringLiteral(
                "^%1/publish/hot_update/url_redirect/jump7\\.html\\?type=%2&ver=\\d{1,5}$")
                .arg(QRegularExpression::escape(kResourceHost))
                .arg(link.type));
        EXPECT_TRUE(address.match(lines.last()).hasMatch()) << lines.last().toStdString();
        EXPECT_TRUE(form.isVisible());
    }

    ASSERT_TRUE(ClickAt(OnScreen(form.GraphicButton1)));
    EXPECT_TRUE(WaitUntil([&] { return form.isMinimized(); }));
}

// What the clear-cache box showed. The box runs its own event loop inside the click, so it is
// answered from a timer of that loop.
struct SeenBox
{
    bool answered = false;
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::Question;
    QMessageBox::StandardButtons buttons;
    QWidget* parent = nullptr;
};

void AnswerBox(SeenBox& seen, QMessageBox::StandardButton answer)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [&seen, poll, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll->deleteLater();
        poll->stop();
        seen = {true,
                box->text(),
                box->windowTitle(),
                box->icon(),
                box->standardButtons(),
                box->parentWidget()};
        box->button(answer)->click();
    });
    poll->start(20);
}

// Records the shapes the launcher's own cursor takes.
class CursorRecorder : public QObject
{
public:
    explicit CursorRecorder(QWidget* window) : m_window(window)
    {
        window->installEventFilter(this);
    }
    QList<Qt::CursorShape> shapes;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt tells of one change more than once.
        const auto shape = m_window->cursor().shape();
        if (watched == m_window && event->type() == QEvent::CursorChange &&
            (shapes.isEmpty() || shapes.last() != shape))
            shapes << shape;
        return false;
    }

private:
    QWidget* m_window;
};

TEST_F(LauncherWindow, ClearingTheCacheAsksFirstAndOnlyYesRefetchesWithTheCookieKept)
{
    QFile probe(QStringLiteral(KORVALIN_SOURCE_DIR "/demo/site/cache/probe.html"));
    ASSERT_TRUE(probe.open(QIODevice::ReadOnly));
    Server().Serve(
        "/cache/probe.html",
        {probe.readAll(), "max-age=3600", {"korvalin_login=player1; Max-Age=86400; Path=/"}});
    Server().Serve("/check.html", {"<!DOCTYPE html><p>check</p>", "no-store", {}});
    const QString probeAddress = At(QStringLiteral("/cache/probe.html"));
    TForm1& form = OpenManual();
    ASSERT_TRUE(NavigateAndWait(probeAddress));
    ASSERT_TRUE(NavigateAndWait(kBlank));
    ASSERT_TRUE(NavigateAndWait(probeAddress));
    ASSERT_EQ(Server().Count("/cache/probe.html"), 1) << "the second load comes from the cache";

    CursorRecorder cursor(&form);
    struct Answer
    {
        const char* name;
        QMessageBox::StandardButton button;
        int fetchesAfter;
    };
    const Answer answers[] = {{"No", QMessageBox::No, 1}, {"Yes", QMessageBox::Yes, 2}};
    QSet<int> connectionsBefore;
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.name);
        connectionsBefore = Server().OpenConnections();
        SeenBox seen;
        AnswerBox(seen, answer.button);
        ASSERT_TRUE(ClickAt(OnScreen(form.Panel8)));
        ASSERT_TRUE(WaitUntil([&] { return seen.answered && !QApplication::activeModalWidget(); }));
        EXPECT_EQ(seen.text, "确定要清除浏览器缓存？");
        EXPECT_EQ(seen.title, "确认");
        EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
        EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(seen.parent, &form);
        ASSERT_TRUE(NavigateAndWait(kBlank));
        ASSERT_TRUE(NavigateAndWait(probeAddress));
        EXPECT_EQ(Server().Count("/cache/probe.html"), answer.fetchesAfter);
    }
    EXPECT_EQ(cursor.shapes, (QList<Qt::CursorShape>{Qt::WaitCursor, Qt::ArrowCursor}))
        << "the hour-glass while clearing, then the default";

    // The engine restarts its network layer once the cache is empty, which closes the
    // connections it held and reloads the cookies; the login must be there after that.
    ASSERT_TRUE(
        WaitUntil([&] { return !Server().OpenConnections().intersects(connectionsBefore); }));
    ASSERT_TRUE(NavigateAndWait(At(QStringLiteral("/check.html"))));
    const auto checks = Server().Requests("/check.html");
    ASSERT_FALSE(checks.isEmpty());
    EXPECT_TRUE(checks.last().cookie.contains("korvalin_login=player1"))
        << checks.last().cookie.toStdString();
}

TEST_F(LauncherWindow, TheCloseButtonStopsTheServerBeforeTheWindowClosesAndEndsTheLoop)
{
    TForm1& form = OpenManual();
    ASSERT_TRUE(Listening(LauncherPort));
    bool activeAtClose = true;
    bool timerAtClose = true;
    struct CloseWatch : QObject
    {
        std::function<void()> seen;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Close)
                seen();
            return false;
        }
    } watch;
    watch.seen = [&] {
        activeAtClose = form.IdTCPServer0.Active();
        timerAtClose = form.Timer1->isActive();
    };
    form.installEventFilter(&watch);

    bool timedOut = false;
    QTimer::singleShot(0, [&] { ClickAt(OnScreen(form.GraphicButton5)); });
    QTimer::singleShot(60000, [&] {
        timedOut = true;
        QCoreApplication::quit();
    });
    EXPECT_EQ(m_app->exec(), 0);
    ASSERT_FALSE(timedOut) << "the loop did not end";
    EXPECT_FALSE(activeAtClose);
    EXPECT_FALSE(timerAtClose);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(Listening(LauncherPort));
}

TEST_F(LauncherWindow, Timer1StopsTheServerOnceWhenItFires)
{
    TForm1& form = OpenManual();
    ASSERT_TRUE(Listening(LauncherPort));
    form.Timer1->setInterval(300);
    ASSERT_TRUE(WaitUntil([&] { return !form.Timer1->isActive(); }));
    EXPECT_FALSE(form.IdTCPServer0.Active());
    EXPECT_FALSE(Listening(LauncherPort));
    EXPECT_TRUE(form.isVisible());
}

TEST_F(LauncherWindow, JumptoOverTheLoopbackPortSteersTheBrowser)
{
    Server().Serve("/steered.html", {"<!DOCTYPE html><title>steered</title>", "no-store", {}});
    TForm1& form = OpenManual();
    ASSERT_TRUE(WaitUntil([&] { return m_navigated.count(kBlank) == 2; }));
    const QString steered = At(QStringLiteral("/steered.html?from=jumpto"));
    auto client = std::make_unique<Client>(LauncherPort);
    ASSERT_TRUE(client->Connected());
    ASSERT_TRUE(client->Send(Utf16(u"jumpto#client://loadgame|" + steered.toStdU16String())));
    ASSERT_TRUE(WaitUntil([&] { return m_completed.contains(steered); }));
    EXPECT_EQ(form.WebBrowser1->LocationURL(), steered);
    EXPECT_EQ(Server().Count("/steered.html"), 1);
    EXPECT_TRUE(form.isVisible()) << "a plain page starts no game";
    // The connection stays served: its end writes the launcher's disconnect line.
    client.reset();
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& line : m_fake->DebugLines()) {
            if (line.rfind(u"TCP Disconnected：", 0) == 0)
                return true;
        }
        return false;
    }));
}

TEST_F(LauncherWindow, ManualModeShowsTheDebugBoxAndGoNavigatesToItsTextAsTyped)
{
    Server().Serve("/typed.html", {"<!DOCTYPE html><title>typed</title>", "no-store", {}});
    TForm1& form = OpenManual();
    EXPECT_TRUE(form.Edit1->isVisible());
    EXPECT_TRUE(form.Button1->isVisible());
    EXPECT_EQ(form.Edit1->text(), "TCPServer Start：");
    EXPECT_TRUE(form.mask().contains(form.Button1->geometry()))
        << "the push button stands whole where the artwork beneath it is see-through";
    ASSERT_TRUE(WaitUntil([&] { return m_navigated.count(kBlank) == 2; }));
    EXPECT_EQ(form.WebBrowser1->LocationURL(), kBlank);

    const QString typed = At(QStringLiteral("/typed.html?server=9"));
    ASSERT_TRUE(ClickAt(OnScreen(form.Edit1)));
    ASSERT_TRUE(WaitUntil([&] { return form.Edit1->hasFocus(); }));
    ASSERT_TRUE(Xdo({"key", "ctrl+a"}));
    ASSERT_TRUE(Xdo({"type", "--delay", "5", typed}));
    ASSERT_TRUE(WaitUntil([&] { return form.Edit1->text() == typed; }));

    // Tab goes between the box and the button; the browser is no tab stop.
    ASSERT_TRUE(Xdo({"key", "Tab"}));
    EXPECT_TRUE(WaitUntil([&] { return form.Button1->hasFocus(); }));
    ASSERT_TRUE(Xdo({"key", "Tab"}));
    EXPECT_TRUE(WaitUntil([&] { return form.Edit1->hasFocus(); }));

    ASSERT_TRUE(ClickAt(OnScreen(form.Button1)));
    ASSERT_TRUE(WaitUntil([&] { return m_completed.contains(typed); }));
    EXPECT_EQ(Server().Count("/typed.html"), 1);
    EXPECT_TRUE(form.isVisible());
}

TEST_F(LauncherWindow, ARightClickInThePageOpensNoMenuWhileTheDebugBoxStillHasOne)
{
    TForm1& form = OpenManual();
    ASSERT_TRUE(WaitUntil([&] { return m_navigated.count(kBlank) == 2; }));
    const auto menuShown = [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMenu*>(widget) && widget->isVisible())
                return true;
        }
        return false;
    };
    ASSERT_TRUE(ClickAt(OnScreen(form.Panel6), 3));
    ASSERT_TRUE(ClickAt(OnScreen(form.Edit1), 3));
    ASSERT_TRUE(WaitUntil(menuShown)) << "the box's own menu";
    QList<QWidget*> menus;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMenu*>(widget) && widget->isVisible())
            menus << widget;
    }
    ASSERT_EQ(menus.size(), 1) << "the page opened one too";
    EXPECT_EQ(menus[0]->parentWidget(), form.Edit1);
    ASSERT_TRUE(Xdo({"key", "Escape"}));
    EXPECT_TRUE(WaitUntil([&] { return !menuShown(); }));
}

// The ways a game starts, each ending with the game window showing the game address.
struct LaunchCase
{
    const char* name;
    bool manual;          // manual mode: the address is typed into the debug box and sent with GO
    const char* action;   // otherwise: a script run in the portal
    const char* expected; // the game address, after the resource host
};

const LaunchCase kLaunchCases[] = {
    {"PortalPage", false, "document.getElementById('enter-2').click();",
     "/game/index.html?server=2"},
    {"PortalFrame", false,
     "document.getElementById('quick-start').contentDocument.getElementById('quick-go').click();",
     "/game/index.html?server=2&entry=quick"},
    {"GamePageMarker", false, "document.getElementById('direct-link').click();",
     "/playgame_1.html"},
    {"ManualGo", true, nullptr, "/game/index.html?server=1"},
};

void PrintTo(const LaunchCase& c, std::ostream* out)
{
    *out << c.name;
}

class GameStart : public LauncherWindow, public ::testing::WithParamInterface<LaunchCase>
{
};

TEST_P(GameStart, HidesTheLauncherAndShowsTheGameWindowWithTheGameAddress)
{
    const LaunchCase& c = GetParam();
    const auto site = DemoSiteOnTheResourceHost();
    ASSERT_TRUE(site) << "the demo site could not take port 18631";
    GamePort = FreePort();
    TForm1& form = c.manual ? OpenManual() : Open();
    Form2 = new TForm2(*m_fake);
    Form2->SetPortalWindow(Form1);
    const QString game = kResourceHost + QString::fromLatin1(c.expected);
    QStringList gameCompleted;
    QObject::connect(Form2->WebBrowser1, &TWebBrowser::DocumentComplete,
                     [&](const QString& address) { gameCompleted << address; });
    ASSERT_TRUE(Listening(LauncherPort));

    if (c.manual) {
        ASSERT_TRUE(WaitUntil([&] { return m_navigated.count(kBlank) == 2; }));
        form.Edit1->setText(QStringLiteral("client://loadgame|") + game);
        ASSERT_TRUE(ClickAt(OnScreen(form.Button1)));
    } else {
        const QString portal = kResourceHost + QStringLiteral("/portal/index.html");
        ASSERT_TRUE(WaitUntil([&] { return m_completed.contains(portal); }));
        form.WebBrowser1->ExecScript(QString::fromLatin1(c.action));
    }

    ASSERT_TRUE(WaitUntil([&] { return Form2->isVisible(); }));
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.IdTCPServer0.Active());
    EXPECT_FALSE(Listening(LauncherPort));
    EXPECT_TRUE(WaitUntil([&] { return form.WebBrowser1->LocationURL() == kBlank; }))
        << form.WebBrowser1->LocationURL().toStdString();
    EXPECT_EQ(Form2->ShortcutName, "korvalin");
    EXPECT_TRUE(WaitUntil([&] { return gameCompleted.contains(game); }))
        << gameCompleted.join(", ").toStdString();
    EXPECT_EQ(Form2->WebBrowser1->LocationURL(), game);
    EXPECT_TRUE(Form2->GameLoaded());
}

INSTANTIATE_TEST_SUITE_P(Ways, GameStart, ::testing::ValuesIn(kLaunchCases),
                         [](const ::testing::TestParamInfo<LaunchCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(LauncherWindow, TheWayBackFromTheGameWindowLoadsThePortalAnewWithoutItsServer)
{
    const auto site = DemoSiteOnTheResourceHost();
    ASSERT_TRUE(site) << "the demo site could not take port 18631";
    GamePort = FreePort();
    TForm1& form = Open();
    Form2 = new TForm2(*m_fake);
    Form2->SetPortalWindow(Form1);
    const QString portal = kResourceHost + QStringLiteral("/portal/index.html");
    ASSERT_TRUE(WaitUntil([&] { return m_completed.contains(portal); }));
    form.WebBrowser1->ExecScript(QStringLiteral("document.getElementById('enter-1').click();"));
    ASSERT_TRUE(
        WaitUntil([&] { return Form2->isVisible() && Form2->windowHandle()->isExposed(); }));

    // The game window's change-server button.
    ASSERT_TRUE(ClickAt(OnScreen(Form2->GraphicButton6)));
    ASSERT_TRUE(WaitUntil([&] { return form.isVisible() && m_completed.count(portal) == 2; }));
    EXPECT_FALSE(Form2->isVisible());
    const QRegularExpression redirect(QStringLiteral(
        "^GET /publish/hot_update/url_redirect/jump7\\.html\\?type=0&ver=\\d{1,5}$"));
    EXPECT_EQ(site->Requests().filter(redirect).size(), 2) << "a new redirect address";
    EXPECT_FALSE(form.IdTCPServer0.Active()) << "the launcher's server is not started again";
    EXPECT_FALSE(Listening(LauncherPort));
}

// The program itself, as a user starts it, with a home of its own.
TEST(Program, TheCloseButtonEndsTheProcessWithExitCodeZero)
{
    int count = 1;
    QCoreApplication app(count, argv);
    PrivateHome home;
    std::uint16_t port = 3581;
    while (Listening(port))
        ++port;
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(KORVALIN_BINARY_DIR "/bin/korvalin"), {});
    ASSERT_TRUE(program.waitForStarted());
    const auto running = [&] { return program.state() == QProcess::Running; };
    EXPECT_TRUE(WaitUntil([&] { return Listening(port) || !running(); }, 60000));
    ASSERT_TRUE(running());

    QString window;
    ASSERT_TRUE(WaitUntil(
        [&] {
            QProcess search;
            search.start(QStringLiteral("xdotool"),
                         {"search", "--onlyvisible", "--name", "^Korvalin$"});
            search.waitForFinished();
            window = QString::fromUtf8(search.readAllStandardOutput()).trimmed();
            return !window.isEmpty();
        },
        60000));
    // The close button, at the centre of its panel.
    ASSERT_TRUE(Xdo({"mousemove", "--window", window, "1163", "180", "click", "1"}));
    const bool ended = WaitUntil([&] { return !running(); }, 60000);
    if (!ended)
        program.kill();
    program.waitForFinished();
    ASSERT_TRUE(ended);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(Listening(port));
}

} // namespace
