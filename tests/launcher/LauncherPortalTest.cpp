// The launcher and the pages: the blank page's decoration, the portal through its redirect page,
// the game start in its several ways and the way back, the link buttons and the cache clearing.
#include "LauncherFixture.h"
#include "controls/TGraphicBtn.h"
#include "game_window/VezezGameForm.h"
#include "launcher/VezezEnterForm.h"
#include "platform/browser/BrowserEngine.h"
#include "platform/browser/TWebBrowser.h"
#include "platform/desktop/DesktopServices.h"
#include "state/ProcessState.h"
#include "support/CaseName.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace {

using namespace launcher_test;
namespace fs = std::filesystem;

TEST_F(LauncherWindow, TheFirstBlankPageIsDecoratedOnceWhileThePortalLoads)
{
    // A resource host that takes the request for the redirect page and never answers.
    QTcpServer silentHost;
    ASSERT_TRUE(
        WaitUntil([&] { return silentHost.listen(QHostAddress::LocalHost, KORVALIN_DEMO_PORT); },
                  kResourcePortWait))
        << "port " << KORVALIN_DEMO_PORT << " stays taken";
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

    // A later blank page stays plain: no text and no colour of its own, the frame's colour
    // behind it.
    ASSERT_TRUE(NavigateAndWait(kBlank));
    EXPECT_EQ(m_navigated.count(kBlank), 2);
    form.WebBrowser1->ExecScript(
        QStringLiteral("new Image().src = '%1?' + encodeURIComponent([document.body.innerText, "
                       "getComputedStyle(document.body).backgroundColor].join('|'));")
            .arg(At(QStringLiteral("/state"))));
    ASSERT_TRUE(WaitUntil([&] { return Server().Count("/state") == 2; }));
    EXPECT_EQ(QUrl::fromPercentEncoding(Server().Requests("/state").at(1).query),
              QStringLiteral("|rgba(0, 0, 0, 0)"));
    EXPECT_TRUE(WaitUntil([&] { return ScreenPixel(page) == QColor(0x0e, 0x09, 0x05); }))
        << ScreenPixel(page).name().toStdString();
}

// The portal's renderer ends: the launcher shows its own page, and F5 loads the portal again.
TEST_F(LauncherWindow, F5ReloadsThePortalAfterItsRendererCrashed)
{
    TForm1& form = Open();
    Server().Serve(
        "/portal.html",
        {QByteArrayLiteral("<!DOCTYPE html><title>Portal</title>portal"), "no-store", {}});
    const QString portal = At(QStringLiteral("/portal.html"));
    ASSERT_TRUE(NavigateAndWait(portal));
    const auto reloadButton = [&] {
        for (auto* button : form.WebBrowser1->findChildren<QPushButton*>())
            if (button->isVisible() && button->text() == QStringLiteral("重新加载"))
                return true;
        return false;
    };
    // What the page showed, for the failure message.
    const auto shownButtons = [&] {
        QStringList texts;
        for (auto* button : form.WebBrowser1->findChildren<QPushButton*>())
            if (button->isVisible())
                texts << button->text();
        return texts.join(QLatin1Char(' ')).toStdString();
    };
    // The page may name its renderer a moment after it has changed it.
    QStringList pids;
    ASSERT_TRUE(WaitUntil([&] {
        const qint64 pid =
            form.WebBrowser1->findChild<QWebEngineView*>()->page()->renderProcessPid();
        pids << QString::number(pid);
        if (pid > 0)
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        return WaitUntil(reloadButton, 10000);
    })) << "the launcher's own page did not show; the renderer at each try (killed when above "
           "0): "
        << pids.join(QLatin1Char(' ')).toStdString() << "; buttons shown: " << shownButtons()
        << "; busy: " << form.WebBrowser1->Busy()
        << "; completed: " << m_completed.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(form.WebBrowser1->LocationURL(), portal);
    form.activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return form.isActiveWindow(); }));
    const int before = m_completed.count(portal);
    ASSERT_TRUE(Xdo({QStringLiteral("key"), QStringLiteral("F5")}));
    ASSERT_TRUE(WaitUntil([&] { return m_completed.count(portal) > before; }));
    EXPECT_EQ(Server().Count("/portal.html"), 2);
    EXPECT_FALSE(reloadButton());
}

TEST_F(LauncherWindow, ThePortalLoadsThroughTheRedirectPage)
{
    const auto site = DemoSiteOnTheResourceHost();
    ASSERT_TRUE(site) << "the demo site could not take port " << KORVALIN_DEMO_PORT;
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

// Records the shapes the launcher's own cursor takes, and at each change whether the cache held
// entries that the hour-glass had seen.
class CursorRecorder : public QObject
{
public:
    explicit CursorRecorder(QWidget* window) : m_window(window), m_shape(window->cursor().shape())
    {
        window->installEventFilter(this);
    }
    QList<Qt::CursorShape> shapes;
    QList<bool> entriesLeft;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt tells of one change more than once, and the window is also told when the pointer
        // goes onto a child with a cursor of its own (its native window takes the child's
        // cursor): only a shape the launcher's own cursor did not have counts.
        const auto shape = m_window->cursor().shape();
        if (watched == m_window && event->type() == QEvent::CursorChange && shape != m_shape) {
            m_shape = shape;
            shapes << shape;
            if (shape == Qt::WaitCursor)
                m_entries = browser::HttpCacheEntryFiles();
            entriesLeft << browser::AnyStillThere(m_entries, browser::HttpCacheEntryFiles());
        }
        return false;
    }

private:
    QWidget* m_window;
    Qt::CursorShape m_shape;
    std::vector<browser::HttpCacheFile> m_entries;
};

TEST_F(LauncherWindow, ClearingTheCacheAsksFirstAndOnlyYesRefetchesWithTheCookiesKept)
{
    QFile probe(QStringLiteral(KORVALIN_SOURCE_DIR "/demo/site/cache/probe.html"));
    ASSERT_TRUE(probe.open(QIODevice::ReadOnly));
    Server().Serve(
        "/cache/probe.html",
        {probe.readAll(), "max-age=3600", {"korvalin_login=player1; Max-Age=86400; Path=/"}});
    // A session cookie, given once.
    Server().Serve("/session.html",
                   {"<!DOCTYPE html><p>session</p>", "no-store", {"korvalin_session=s1; Path=/"}});
    Server().Serve("/check.html", {"<!DOCTYPE html><p>check</p>", "no-store", {}});
    const QString probeAddress = At(QStringLiteral("/cache/probe.html"));
    TForm1& form = OpenManual();
    ASSERT_TRUE(NavigateAndWait(At(QStringLiteral("/session.html"))));
    ASSERT_TRUE(NavigateAndWait(probeAddress));
    ASSERT_TRUE(NavigateAndWait(kBlank));
    ASSERT_TRUE(NavigateAndWait(probeAddress));
    ASSERT_EQ(Server().Count("/cache/probe.html"), 1) << "the second load comes from the cache";

    // The pointer starts over a child with a cursor of its own, the debug box's field.
    const QPoint edit = OnScreen(form.Edit1);
    ASSERT_TRUE(
        Xdo({QStringLiteral("mousemove"), QString::number(edit.x()), QString::number(edit.y())}));
    ASSERT_TRUE(
        WaitUntil([&] { return form.windowHandle()->cursor().shape() == Qt::IBeamCursor; }));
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
    EXPECT_TRUE(WaitUntil([&] { return cursor.shapes.size() == 2; }));
    EXPECT_EQ(cursor.shapes, (QList<Qt::CursorShape>{Qt::WaitCursor, Qt::ArrowCursor}))
        << "the hour-glass while clearing, then the default";
    // The hour-glass goes only once the engine has really taken the entries away.
    EXPECT_EQ(cursor.entriesLeft, (QList<bool>{true, false}));

    // The engine restarts its network layer once the cache is empty, which closes the
    // connections it held and reloads the cookies kept on disk; the login must be there after
    // that, and the session cookie is set again a moment after the new layer has started.
    ASSERT_TRUE(
        WaitUntil([&] { return !Server().OpenConnections().intersects(connectionsBefore); }));
    const auto lastCheckCookie = [&] {
        const auto checks = Server().Requests("/check.html");
        return checks.isEmpty() ? QByteArray() : checks.last().cookie;
    };
    EXPECT_TRUE(WaitUntil([&] {
        return NavigateAndWait(At(QStringLiteral("/check.html"))) &&
               lastCheckCookie().contains("korvalin_session=s1");
    })) << lastCheckCookie().toStdString();
    EXPECT_TRUE(lastCheckCookie().contains("korvalin_login=player1"))
        << lastCheckCookie().toStdString();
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
    ASSERT_TRUE(site) << "the demo site could not take port " << KORVALIN_DEMO_PORT;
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
    // The hidden launcher's page gives its renderer up while the game runs.
    const auto* launcherPage = form.WebBrowser1->findChild<QWebEngineView*>()->page();
    EXPECT_TRUE(WaitUntil([&] {
        return launcherPage->lifecycleState() == QWebEnginePage::LifecycleState::Discarded;
    }));
    EXPECT_EQ(Form2->ShortcutName, "korvalin");
    EXPECT_TRUE(WaitUntil([&] { return gameCompleted.contains(game); }))
        << gameCompleted.join(", ").toStdString();
    EXPECT_EQ(Form2->WebBrowser1->LocationURL(), game);
    EXPECT_TRUE(Form2->GameLoaded());
}

INSTANTIATE_TEST_SUITE_P(Ways, GameStart, ::testing::ValuesIn(kLaunchCases), CaseName());

TEST_F(LauncherWindow, TheWayBackFromTheGameWindowLoadsThePortalAnewWithoutItsServer)
{
    const auto site = DemoSiteOnTheResourceHost();
    ASSERT_TRUE(site) << "the demo site could not take port " << KORVALIN_DEMO_PORT;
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
    EXPECT_EQ(form.WebBrowser1->findChild<QWebEngineView*>()->page()->lifecycleState(),
              QWebEnginePage::LifecycleState::Active);
    // Seeded from the clock in seconds, a way back within the same second draws the same
    // address, which the engine may then take from its cache: count the navigations, not the
    // server's requests.
    const QRegularExpression redirect(
        QStringLiteral("/publish/hot_update/url_redirect/jump7\\.html\\?type=0&ver=\\d{1,5}$"));
    EXPECT_EQ(m_navigated.filter(redirect).size(), 2)
        << "the portal again through a redirect address: " << m_navigated.join(", ").toStdString();
    EXPECT_FALSE(form.IdTCPServer0.Active()) << "the launcher's server is not started again";
    EXPECT_FALSE(Listening(LauncherPort));
}

} // namespace
