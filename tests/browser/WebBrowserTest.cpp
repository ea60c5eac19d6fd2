#include "EngineSession.h"
#include "platform/browser/BrowserEngine.h"
#include "platform/browser/PageReports.h"
#include "platform/browser/TWebBrowser.h"
#include "platform/browser/TrustedHosts.h"
#include "platform/browser/WebAddress.h"
#include "support/LocalHttpServer.h"
#include "support/QtTestSupport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

namespace {

const QString kBlank = QStringLiteral("about:blank");

// What one browser reported, in order, and the title it gave at each completed main document.
struct Seen
{
    QStringList navigated;
    QStringList completed;
    QStringList titles;
};

class BrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(m_engine.Start());
        m_server = &m_engine.Server();
    }

    void TearDown() override
    {
        m_windows.clear();
        m_engine.Stop();
    }

    QString At(const QString& path) const { return m_server->Address(path); }

    static QString Refused(const QString& address)
    {
        return QString::fromStdU16String(
            browser::RefusalLine(browser::kNavigationRefused, address.toStdU16String()));
    }

    void Serve(const QByteArray& path, const QByteArray& body)
    {
        m_server->Serve(path, {body, "no-store", {}});
    }

    // A browser shown in a window of its own, whose reports go to seen.
    TWebBrowser& NewBrowser(Seen& seen)
    {
        auto window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        auto* browser = new TWebBrowser(window.get());
        layout->addWidget(browser);
        browser->SetDebugOutput([this](std::u16string_view line) {
            m_lines << QString::fromStdU16String(std::u16string(line));
        });
        QObject::connect(browser, &TWebBrowser::NavigateComplete2,
                         [&seen](const QString& address) { seen.navigated << address; });
        QObject::connect(browser, &TWebBrowser::DocumentComplete,
                         [&seen, browser](const QString& address) {
                             seen.completed << address;
                             seen.titles << browser->DocumentTitle();
                         });
        window->resize(640, 400);
        window->show();
        m_windows.push_back(std::move(window));
        return *browser;
    }

    // Navigates and waits until a document with the awaited address has completed once more.
    ::testing::AssertionResult NavigateAndWait(TWebBrowser& browser, Seen& seen,
                                               const QString& address, QString awaited = {})
    {
        if (awaited.isEmpty())
            awaited = address;
        const auto before = seen.completed.count(awaited);
        browser.Navigate(address);
        if (WaitUntil([&] { return seen.completed.count(awaited) > before; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "no document completed at " << awaited.toStdString()
               << "; navigated: " << seen.navigated.join(QStringLiteral(", ")).toStdString();
    }

    // Waits for the server to see the next request for the path and gives its query, decoded.
    QString NextQuery(const QByteArray& path, int before)
    {
        if (!WaitUntil([&] { return m_server->Count(path) > before; }))
            return QStringLiteral("(no request for %1)").arg(QString::fromUtf8(path));
        return QUrl::fromPercentEncoding(m_server->Requests(path).at(before).query);
    }

    EngineSession m_engine{"browser_test"};
    LocalHttpServer* m_server = nullptr;
    std::vector<std::unique_ptr<QWidget>> m_windows;
    // The browsers' debug lines.
    QStringList m_lines;
};

// The launch prefix followed by a game address, and the text that arrives for it.
struct LaunchCase
{
    const char* name;
    const char* query;
    const char* arrivingQuery;
};

const LaunchCase kLaunchCases[] = {
    {"QueryString", "?server=2&entry=quick", "?server=2&entry=quick"},
    {"WindowSizeMax", "?server=3&windowsize=max", "?server=3&windowsize=max"},
    {"Fragment", "?server=1#lobby", "?server=1#lobby"},
    {"ChineseStaysEscaped", "?server=1&name=中", "?server=1&name=%E4%B8%AD"},
    {"SpaceEscaped", "?server=1&name=a b", "?server=1&name=a%20b"},
};

enum class LaunchWay
{
    PageScript,  // the page sets its location, as the portal does
    Frame,       // a frame of the page navigates, as the portal's quick-start frame does
    NavigateCall // the window calls Navigate, as the debug address box and "jumpto" do
};

class LaunchAddress : public BrowserTest, public ::testing::WithParamInterface<LaunchWay>
{
};

TEST_P(LaunchAddress, ArrivesWholeAndOnce)
{
    Seen seen;
    TWebBrowser& browser = NewBrowser(seen);
    const QString game =
        QStringLiteral("client://loadgame|") + At(QStringLiteral("/game/index.html"));
    int number = 0;
    for (const auto& c : kLaunchCases) {
        SCOPED_TRACE(c.name);
        const QString address = game + QString::fromUtf8(c.query);
        const QString arrives = game + QString::fromUtf8(c.arrivingQuery);
        const QString host = QStringLiteral("/host-%1.html").arg(number++);
        switch (GetParam()) {
        case LaunchWay::PageScript:
            Serve(host.toUtf8(),
                  HtmlPage(
                      {}, QStringLiteral("<script>location.href = \"%1\";</script>").arg(address)));
            ASSERT_TRUE(NavigateAndWait(browser, seen, At(host), arrives));
            EXPECT_EQ(browser.LocationURL(), arrives);
            break;
        case LaunchWay::Frame:
            Serve(host.toUtf8(), HtmlPage({}, QStringLiteral("<iframe src=\"%1\"></iframe>")
                                                  .arg(address.toHtmlEscaped())));
            ASSERT_TRUE(NavigateAndWait(browser, seen, At(host)));
            EXPECT_EQ(seen.completed.count(arrives), 1) << "the frame completes before its page";
            EXPECT_EQ(browser.LocationURL(), At(host));
            break;
        case LaunchWay::NavigateCall:
            ASSERT_TRUE(NavigateAndWait(browser, seen, address, arrives));
            EXPECT_EQ(browser.LocationURL(), arrives);
            break;
        }
        EXPECT_EQ(seen.navigated.count(arrives), 1)
            << seen.navigated.join(QStringLiteral(", ")).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, LaunchAddress,
                         ::testing::Values(LaunchWay::PageScript, LaunchWay::Frame,
                                           LaunchWay::NavigateCall),
                         [](const ::testing::TestParamInfo<LaunchWay>& row) {
                             switch (row.param) {
                             case LaunchWay::PageScript:
                                 return "PageScript";
                             case LaunchWay::Frame:
                                 return "Frame";
                             case LaunchWay::NavigateCall:
                                 return "NavigateCall";
                             }
                             return "Unknown";
                         });

using BlankPage = BrowserTest;

TEST_F(BlankPage, ArrivesAndCompletes)
{
    Seen seen;
    TWebBrowser& browser = NewBrowser(seen);
    EXPECT_FALSE(browser.Busy());
    ASSERT_TRUE(NavigateAndWait(browser, seen, kBlank));
    EXPECT_EQ(seen.navigated, QStringList{kBlank});
    EXPECT_EQ(browser.LocationURL(), kBlank);
    EXPECT_EQ(browser.DocumentTitle(), QString());
    EXPECT_TRUE(WaitUntil([&] { return !browser.Busy(); }));
}

TEST_F(BlankPage, ArrivesBeforeTheNavigationThatFollowsItAtOnce)
{
    Seen seen;
    TWebBrowser& browser = NewBrowser(seen);
    Serve("/portal.html", HtmlPage("<title>Portal</title>", "portal"));
    browser.Navigate(kBlank);
    browser.Navigate(At("/portal.html"));
    EXPECT_TRUE(browser.Busy());
    ASSERT_TRUE(WaitUntil([&] { return seen.completed.contains(At("/portal.html")); }));
    EXPECT_EQ(seen.navigated, (QStringList{kBlank, At("/portal.html")}));
}

TEST_F(BlankPage, ReplacesThePageWhenTheBrowserIsStoppedAtOnce)
{
    Seen seen;
    TWebBrowser& browser = NewBrowser(seen);
    Serve("/portal.html", HtmlPage({}, "portal"));
    ASSERT_TRUE(NavigateAndWait(browser, seen, At("/portal.html")));
    browser.Navigate(kBlank);
    browser.Stop();
    ASSERT_TRUE(WaitUntil([&] { return seen.navigated.contains(kBlank); }));
    EXPECT_EQ(browser.LocationURL(), kBlank);
}

TEST_F(BlankPage, StopDropsTheNavigationThatWaitsForIt)
{
    Seen seen;
    TWebBrowser& browser = NewBrowser(seen);
    Serve("/dropped.html", HtmlPage({}, "dropped"));
    Serve("/next.html", HtmlPage({}, "next"));
    browser.Navigate(kBlank);
    browser.Navigate(At("/dropped.html"));
    browser.Stop();
    ASSERT_TRUE(WaitUntil([&] { return seen.navigated.contains(kBlank); }));
    ASSERT_TRUE(NavigateAndWait(browser, seen, At("/next.html")));
    EXPECT_EQ(m_server->Count("/dropped.html"), 0);
    EXPECT_EQ(seen.navigated, (QStringList{kBlank, At("/next.html")}));
}

using Navigation = BrowserTest;

TEST_F(Navigation, AnEmptyAddressStartsNothing)
{
    Seen seen;
    TWebBrowser& browser = NewBrowser(seen);
    Serve("/a.html", HtmlPage({}, "a"));
    Serve("/b.html", HtmlPage({}, "b"));
    ASSERT_TRUE(NavigateAndWait(browser, seen, At("/a.html")));
    ASSERT_TRUE(WaitUntil([&] { return !browser.Busy(); }));
    browser.Navigate(QString());
    EXPECT_FALSE(browser.Busy());
    EXPECT_EQ(browser.LocationURL(), At("/a.html"));
    ASSERT_TRUE(NavigateAndWait(browser, seen, At("/b.html")));
    EXPECT_EQ(seen.navigated, (QStringList{At("/a.html"), At("/b.html")}));
}

TEST_F(Navigation, AFailedLoadShowsTheProgramsOwnPageNotTheEngines)
{
    Seen seen;
    TWebBrowser& browser = NewBrowser(seen);
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString address =
        QStringLiteral("http://127.0.0.1:%1/none.html").arg(closed.serverPort());
    browser::ProcessTrustedHosts().Add("127.0.0.1:" + std::to_string(closed.serverPort()));
    closed.close();
    browser.Navigate(address);
    const auto ownPageButton = [&] {
        for (auto* button : browser.findChildren<QPushButton*>())
            if (button->isVisible())
                return button;
        return static_cast<QPushButton*>(nullptr);
    };
    ASSERT_TRUE(WaitUntil([&] { return ownPageButton() != nullptr; }));
    EXPECT_EQ(ownPageButton()->text(), QStringLiteral("立即重试"));
    EXPECT_EQ(browser.LocationURL(), address);
    // Whatever the engine puts in the page stands beneath the program's own page.
    auto* view = browser.findChild<QWebEngineView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(ownPageButton()->parentWidget()->geometry().contains(view->geometry()));
}

TEST_F(Navigation, RefreshLoadsThePageAgain)
{
    Seen seen;
    TWebBrowser& browser = NewBrowser(seen);
    Serve("/game.html", HtmlPage({}, "game"));
    ASSERT_TRUE(NavigateAndWait(browser, seen, At("/game.html")));
    browser.Refresh();
    ASSERT_TRUE(WaitUntil([&] { return seen.completed.count(At("/game.html")) == 2; }));
    EXPECT_EQ(m_server->Count("/game.html"), 2);
    EXPECT_EQ(seen.navigated.count(At("/game.html")), 2);
}

using Loading = BrowserTest;

TEST_F(Loading, BusyWhileTheServerHoldsThePage)
{
    Seen seen;
    TWebBrowser& browser = NewBrowser(seen);
    Serve("/slow.html", HtmlPage({}, "slow"));
    m_server->Hold("/slow.html");
    EXPECT_FALSE(browser.Busy());
    browser.Navigate(At("/slow.html"));
    EXPECT_TRUE(browser.Busy());
    ASSERT_TRUE(WaitUntil([&] { return m_server->Count("/slow.html") == 1; }));
    EXPECT_TRUE(browser.Busy());
    m_server->Release("/slow.html");
    ASSERT_TRUE(WaitUntil([&] { return seen.completed.contains(At("/slow.html")); }));
    EXPECT_TRUE(WaitUntil([&] { return !browser.Busy(); }));
}

TEST_F(Loading, StopEndsTheLoad)
{
    Seen seen;
    TWebBrowser& browser = NewBrowser(seen);
    Serve("/slow.html", HtmlPage({}, "slow"));
    Serve("/next.html", HtmlPage({}, "next"));
    m_server->Hold("/slow.html");
    browser.Navigate(At("/slow.html"));
    ASSERT_TRUE(WaitUntil([&] { return m_server->Count("/slow.html") == 1; }));
    browser.Stop();
    EXPECT_TRUE(WaitUntil([&] { return !browser.Busy(); }));
    m_server->Release("/slow.html");
    ASSERT_TRUE(NavigateAndWait(browser, seen, At("/next.html")));
    EXPECT_EQ(seen.navigated, QStringList{At("/next.html")});
}

using Document = BrowserTest;

struct TitleCase
{
    const char* name;
    QString address;
    QString title;
};

TEST_F(Document, TitleAsItWasWhenTheDocumentCompleted)
{
    Seen seen;
    TWebBrowser& browser = NewBrowser(seen);
    Serve("/titled.html", HtmlPage("<title>Korvalin · 星辰试炼</title>", "game"));
    Serve("/spaced.html", HtmlPage("<title>  two   words </title>", "spaced"));
    Serve("/untitled.html", HtmlPage({}, "no title"));
    const TitleCase cases[] = {
        {"Title", At("/titled.html"), QStringLiteral("Korvalin · 星辰试炼")},
        {"WhiteSpaceCollapsed", At("/spaced.html"), QStringLiteral("two words")},
        {"NoTitleAfterATitle", At("/untitled.html"), QString()},
        {"LaunchDocument", QStringLiteral("client://loadgame|http://h/x"), QString()},
        {"BlankPage", kBlank, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(NavigateAndWait(browser, seen, c.address));
        EXPECT_EQ(seen.titles.last(), c.title);
        EXPECT_EQ(browser.DocumentTitle(), c.title);
    }
}

TEST_F(Document, ScriptsRunInThePageInOrderAndTheirErrorsAreIgnored)
{
    Seen seen;
    TWebBrowser& browser = NewBrowser(seen);
    ASSERT_TRUE(NavigateAndWait(browser, seen, kBlank));
    browser.ExecScript(QStringLiteral(
        "document.write('<p align=\"center\"><font color=\"#cccccc\">loading……</font></p>')"));
    browser.ExecScript(QStringLiteral("document.body.style.backgroundColor='#0e0905';"));
    browser.ExecScript(QStringLiteral("this is not a script ("));
    browser.ExecScript(QStringLiteral("document.body.scroll='no';"));
    browser.ExecScript(
        QStringLiteral("new Image().src = '%1?' + encodeURIComponent([document.body.innerText, "
                       "document.body.style.backgroundColor, document.body.scroll].join('|'));")
            .arg(At("/state")));
    EXPECT_EQ(NextQuery("/state", 0), QStringLiteral("loading……|rgb(14, 9, 5)|no"));
}

TEST_F(Document, BodyBorderWidthIsRemovedAndNothingElse)
{
    Seen seen;
    TWebBrowser& browser = NewBrowser(seen);
    m_server->Serve("/game.html",
                    {QByteArrayLiteral("<!DOCTYPE html><html><head><title>game</title></head>"
                                       "<body style=\"border: 6px solid #8a5a1c; color: red\">"
                                       "game</body></html>"),
                     "no-store",
                     {}});
    ASSERT_TRUE(NavigateAndWait(browser, seen, At("/game.html")));
    browser.SetBodyBorderWidth(QString());
    browser.ExecScript(QStringLiteral("const style = document.body.style;"
                                      "new Image().src = '%1?' + encodeURIComponent("
                                      "    [style.borderWidth, style.borderStyle, "
                                      "style.borderColor, style.color].join('|'));")
                           .arg(At("/state")));
    EXPECT_EQ(NextQuery("/state", 0), QStringLiteral("|solid|rgb(138, 90, 28)|red"));
}

using Reports = BrowserTest;

TEST_F(Reports, APageCannotForgeThem)
{
    Seen seen;
    TWebBrowser& browser = NewBrowser(seen);
    // Look-alike reports: a made-up token, none, and one under the report script's name; then
    // the page takes the console away from its own world.
    Serve("/forger.html",
          HtmlPage(
              {}, QStringLiteral(
                      "<script>"
                      "const forged = 'client://loadgame|http://forged/';"
                      "const line = (token, kind) => [token, kind, 'main', forged, ''].join('\\n');"
                      "console.log(line('0123456789abcdef0123456789abcdef', 'navigated'));"
                      "console.log(line('', 'navigated'));"
                      "console.log(line('', 'complete'));"
                      "eval(\"console.log(line('x', 'navigated'))\\n"
                      "//# sourceURL=userscript:korvalin-page-reports\");"
                      "window.console = { log() {} };"
                      "</script>")));
    ASSERT_TRUE(NavigateAndWait(browser, seen, At("/forger.html")));
    EXPECT_EQ(seen.navigated, QStringList{At("/forger.html")});
    EXPECT_EQ(seen.completed, QStringList{At("/forger.html")});
}

class Profile : public BrowserTest
{
protected:
    // A page that names its own icon, so that the engine asks the server for no /favicon.ico:
    // that fetch, cut off when the test navigates on before its answer has been read, closes
    // the connection it went on, and the tests here follow the connections.
    static QByteArray IconlessPage(const QString& body)
    {
        return HtmlPage(QStringLiteral("<link rel=\"icon\" href=\"data:,\">"), body);
    }

    void ServeLogin()
    {
        m_server->Serve("/login.html",
                        {IconlessPage("login"),
                         "no-store",
                         {"login=player1; Max-Age=86400; Path=/", "session=s1; Path=/"}});
        Serve("/check.html", IconlessPage("check"));
    }

    QByteArray CookieOfCheck() const
    {
        const auto checks = m_server->Requests("/check.html");
        return checks.isEmpty() ? QByteArray() : checks.last().cookie;
    }
};

TEST_F(Profile, BothBrowsersShareTheCookies)
{
    ServeLogin();
    Seen launcherSeen, gameSeen;
    TWebBrowser& launcher = NewBrowser(launcherSeen);
    TWebBrowser& game = NewBrowser(gameSeen);
    ASSERT_TRUE(NavigateAndWait(launcher, launcherSeen, At("/login.html")));
    ASSERT_TRUE(NavigateAndWait(game, gameSeen, At("/check.html")));
    EXPECT_TRUE(CookieOfCheck().contains("login=player1")) << CookieOfCheck().toStdString();
    EXPECT_TRUE(CookieOfCheck().contains("session=s1")) << CookieOfCheck().toStdString();
}

TEST_F(Profile, PersistentCookiesSurviveARestartAndSessionCookiesEnd)
{
    ServeLogin();
    // Each run is a process of its own with the same user directories.
    const auto runProbe = [&](const QString& address) {
        QProcess probe;
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe.start(QStringLiteral(BROWSER_PROBE), {address});
        if (!WaitUntil([&] { return probe.state() == QProcess::NotRunning; }, 60000))
            probe.kill();
        probe.waitForFinished();
        return probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    };
    ASSERT_TRUE(runProbe(At("/login.html")));
    ASSERT_TRUE(runProbe(At("/check.html")));
    EXPECT_TRUE(CookieOfCheck().contains("login=player1")) << CookieOfCheck().toStdString();
    EXPECT_FALSE(CookieOfCheck().contains("session=")) << CookieOfCheck().toStdString();
}

TEST_F(Profile, ClearingTheHttpCacheFetchesAgainAndKeepsTheCookies)
{
    ServeLogin();
    m_server->Serve("/cached.html", {IconlessPage("cached"), "max-age=3600", {}});
    Seen seen;
    TWebBrowser& browser = NewBrowser(seen);
    ASSERT_TRUE(NavigateAndWait(browser, seen, At("/login.html")));
    ASSERT_TRUE(NavigateAndWait(browser, seen, At("/cached.html")));
    ASSERT_TRUE(NavigateAndWait(browser, seen, kBlank));
    ASSERT_TRUE(NavigateAndWait(browser, seen, At("/cached.html")));
    ASSERT_EQ(m_server->Count("/cached.html"), 1) << "the second load comes from the cache";

    const auto connectionsBefore = m_server->OpenConnections();
    ASSERT_FALSE(connectionsBefore.isEmpty());
    browser::ClearHttpCache();
    ASSERT_TRUE(NavigateAndWait(browser, seen, kBlank));
    ASSERT_TRUE(NavigateAndWait(browser, seen, At("/cached.html")));
    EXPECT_EQ(m_server->Count("/cached.html"), 2);

    // The engine restarts its network layer once the cache is empty, which closes the
    // connections it held and reloads the cookies; they must be there after that.
    // The session cookie is set again in the new layer a moment after it has started.
    ASSERT_TRUE(
        WaitUntil([&] { return !m_server->OpenConnections().intersects(connectionsBefore); }));
    EXPECT_TRUE(WaitUntil([&] {
        return NavigateAndWait(browser, seen, At("/check.html")) &&
               CookieOfCheck().contains("session=s1");
    })) << CookieOfCheck().toStdString();
    EXPECT_TRUE(CookieOfCheck().contains("login=player1")) << CookieOfCheck().toStdString();
}

// Pages that try to read a local file, in every way a page has: fetch, XMLHttpRequest and a
// frame whose document it reads. Each attempt writes "read:<text>" or "refused" into
// window.results under its name.
class LocalFiles : public BrowserTest
{
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        ASSERT_TRUE(m_files.isValid());
        QFile secret(m_files.filePath(QStringLiteral("secret.txt")));
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write("the player's secret");
    }

    QString SecretAddress() const
    {
        return QUrl::fromLocalFile(m_files.filePath(QStringLiteral("secret.txt"))).toString();
    }

    // The page's attempts on the address; `more` is further script run with them.
    static QString Attempts(const QString& target, const QString& more = {})
    {
        const QString literal =
            QString::fromStdString(browser::ScriptStringLiteral(target.toStdString()));
        return QStringLiteral(
                   "<iframe id=\"frame\"></iframe><script>"
                   "window.results = {};"
                   "const target = %1;"
                   "fetch(target).then(r => r.text()).then("
                   "    t => results.fetch = 'read:' + t, () => results.fetch = 'refused');"
                   "const xhr = new XMLHttpRequest();"
                   "xhr.onload = () => results.xhr = 'read:' + xhr.responseText;"
                   "xhr.onerror = () => results.xhr = 'refused';"
                   "try { xhr.open('GET', target); xhr.send(); }"
                   "catch (e) { results.xhr = 'refused'; }"
                   "const frame = document.getElementById('frame');"
                   "frame.onload = () => {"
                   "    try { results.frame = 'read:' + frame.contentDocument.body.innerText; }"
                   "    catch (e) { results.frame = 'refused'; }"
                   "};"
                   "frame.src = target;"
                   "%2"
                   "</script>")
            .arg(literal, more);
    }

    // Waits until the page has a result for each name and gives them, "name=result" each.
    QStringList Results(TWebBrowser& browser, const QStringList& names)
    {
        auto* page = browser.findChild<QWebEngineView*>()->page();
        QStringList results;
        const QString script =
            QStringLiteral("%1.map(name => name + '=' + (window.results || {})[name])")
                .arg(QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(names))
                                           .toJson(QJsonDocument::Compact)));
        WaitUntil([&] {
            bool answered = false;
            page->runJavaScript(script, [&](const QVariant& value) {
                results = value.toStringList();
                answered = true;
            });
            WaitUntil([&] { return answered; });
            return !results.join(QLatin1Char(',')).contains(QStringLiteral("=undefined"));
        });
        return results;
    }

    QTemporaryDir m_files;
};

TEST_F(LocalFiles, AWebPageReadsNoneAndKeepsItsStorage)
{
    // A frame at a web page, made after the one at the file: it has arrived once the engine has
    // dealt with the file's frame.
    Serve("/after.html", HtmlPage({}, "after"));
    const QString after =
        QString::fromStdString(browser::ScriptStringLiteral(At("/after.html").toStdString()));
    Serve("/reader.html",
          HtmlPage({}, Attempts(SecretAddress(),
                                QStringLiteral("localStorage.setItem('k', 'kept');"
                                               "results.storage = localStorage.getItem('k');"
                                               "const next = document.createElement('iframe');"
                                               "next.src = %1;"
                                               "document.body.appendChild(next);")
                                    .arg(after))));
    Seen seen;
    TWebBrowser& browser = NewBrowser(seen);
    ASSERT_TRUE(NavigateAndWait(browser, seen, At("/reader.html")));
    EXPECT_EQ(Results(browser, {"fetch", "xhr", "storage"}),
              (QStringList{"fetch=refused", "xhr=refused", "storage=kept"}));
    ASSERT_TRUE(WaitUntil([&] { return seen.navigated.contains(At("/after.html")); }));
    EXPECT_FALSE(seen.navigated.contains(SecretAddress()))
        << seen.navigated.join(", ").toStdString();
}

TEST_F(LocalFiles, ALocalDocumentReadsNoOtherFileAndNoRemoteResource)
{
    Serve("/remote.txt", "remote");
    const QString page = m_files.filePath(QStringLiteral("reader.html"));
    QFile reader(page);
    ASSERT_TRUE(reader.open(QIODevice::WriteOnly));
    reader.write(HtmlPage(
        {}, Attempts(SecretAddress(), QStringLiteral("fetch(%1).then(() => results.remote = 'read',"
                                                     "    () => results.remote = 'refused');")
                                          .arg(QString::fromStdString(browser::ScriptStringLiteral(
                                              At("/remote.txt").toStdString()))))));
    reader.close();
    Seen seen;
    TWebBrowser& browser = NewBrowser(seen);
    ASSERT_TRUE(NavigateAndWait(browser, seen, QUrl::fromLocalFile(page).toString()));
    EXPECT_EQ(Results(browser, {"fetch", "xhr", "remote"}),
              (QStringList{"fetch=refused", "xhr=refused", "remote=refused"}));
    // No page's frame leaves the web: the frame stays on its blank document.
    EXPECT_TRUE(WaitUntil([&] { return m_lines.contains(Refused(SecretAddress())); }))
        << m_lines.join(", ").toStdString();
    EXPECT_FALSE(seen.navigated.contains(SecretAddress()));
    EXPECT_EQ(m_server->Count("/remote.txt"), 0);
}

// What the browser shows, refuses and hands to the default browser, against the test server
// (trusted, 127.0.0.1) and the same server under another name (localhost, not trusted).
class Trust : public BrowserTest
{
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        // A recording stand-in for the desktop's handler of every scheme, found first on PATH.
        ASSERT_TRUE(m_bin.isValid());
        QFile fake(m_bin.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
        fake.write("#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/opened\"\n");
        fake.close();
        fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
        qputenv("PATH", m_bin.path().toUtf8() + ":" + qgetenv("PATH"));
    }

    // What the stand-in handler was given, one line per run.
    QString Opened() const
    {
        QFile opened(m_bin.filePath(QStringLiteral("opened")));
        return opened.open(QIODevice::ReadOnly) ? QString::fromUtf8(opened.readAll()) : QString();
    }

    // A browser showing a page whose link, covering the page, leads to the address.
    TWebBrowser& ShowLink(Seen& seen, const QString& address, const QString& target = {})
    {
        Serve("/link.html",
              HtmlPage({}, QStringLiteral("<a href=\"%1\" target=\"%2\" style=\"position:fixed;"
                                          "inset:0\">go</a>")
                               .arg(address.toHtmlEscaped(), target)));
        TWebBrowser& browser = NewBrowser(seen);
        QObject::connect(&browser, &TWebBrowser::OpenInDefaultBrowser,
                         [this](const QString& opened) { m_defaultBrowser << opened; });
        EXPECT_TRUE(NavigateAndWait(browser, seen, At("/link.html")));
        EXPECT_TRUE(WaitUntil([&] { return browser.window()->windowHandle()->isExposed(); }));
        return browser;
    }

    static bool Click(TWebBrowser& browser)
    {
        const QPoint at = browser.mapToGlobal(browser.rect().center());
        return QProcess::execute(QStringLiteral("xdotool"),
                                 {QStringLiteral("mousemove"), QString::number(at.x()),
                                  QString::number(at.y()), QStringLiteral("click"),
                                  QStringLiteral("1")}) == 0;
    }

    // Runs the script in the page's own world, as the page's scripts run.
    static void PageScript(TWebBrowser& browser, const QString& script)
    {
        browser.findChild<QWebEngineView*>()->page()->runJavaScript(script);
    }

    QTemporaryDir m_bin;
    QStringList m_defaultBrowser;
};

TEST_F(Trust, AClickForAnUnknownSchemeRunsNoHandler)
{
    // The click also sends the page on to a page of its own host, which arrives once the
    // engine has dealt with the unknown scheme.
    Serve("/after.html", HtmlPage({}, "after"));
    Serve("/link.html",
          HtmlPage({},
                   QStringLiteral("<a href=\"korvtest:run-me\" style=\"position:fixed;inset:0\" "
                                  "onclick=\"setTimeout(() => location.href = '/after.html', 0)\">"
                                  "go</a>")));
    Seen seen;
    TWebBrowser& browser = NewBrowser(seen);
    ASSERT_TRUE(NavigateAndWait(browser, seen, At("/link.html")));
    ASSERT_TRUE(WaitUntil([&] { return browser.window()->windowHandle()->isExposed(); }));
    ASSERT_TRUE(Click(browser));
    ASSERT_TRUE(WaitUntil([&] { return seen.completed.contains(At("/after.html")); }));
    // The stand-in runs when asked, so it would have shown a handler run before this one.
    QProcess::startDetached(QStringLiteral("xdg-open"), {QStringLiteral("korvtest:control")});
    ASSERT_TRUE(WaitUntil([&] { return !Opened().isEmpty(); }));
    EXPECT_EQ(Opened(), QStringLiteral("korvtest:control\n"));
    EXPECT_EQ(seen.navigated, (QStringList{At("/link.html"), At("/after.html")}));
}

TEST_F(Trust, AClickForAnotherHostOpensItInTheDefaultBrowserOnly)
{
    Serve("/elsewhere.html", HtmlPage({}, "elsewhere"));
    const QString elsewhere = m_server->OtherOriginAddress(QStringLiteral("/elsewhere.html"));
    Seen seen;
    TWebBrowser& browser = ShowLink(seen, elsewhere);
    ASSERT_TRUE(Click(browser));
    ASSERT_TRUE(WaitUntil([&] { return !m_defaultBrowser.isEmpty(); }));
    EXPECT_EQ(m_defaultBrowser, QStringList{elsewhere});
    EXPECT_EQ(m_server->Count("/elsewhere.html"), 0);
    EXPECT_EQ(seen.navigated, QStringList{At("/link.html")});
    EXPECT_TRUE(m_lines.isEmpty()) << m_lines.join(", ").toStdString();
}

TEST_F(Trust, AClickForANewWindowOpensItInTheDefaultBrowser)
{
    Serve("/elsewhere.html", HtmlPage({}, "elsewhere"));
    const QString elsewhere = m_server->OtherOriginAddress(QStringLiteral("/elsewhere.html"));
    Seen seen;
    TWebBrowser& browser = ShowLink(seen, elsewhere, QStringLiteral("_blank"));
    ASSERT_TRUE(Click(browser));
    ASSERT_TRUE(WaitUntil([&] { return !m_defaultBrowser.isEmpty(); }));
    EXPECT_EQ(m_defaultBrowser, QStringList{elsewhere});
    // A window the page opens by itself opens nowhere.
    PageScript(browser, QStringLiteral("window.open(%1);")
                            .arg(QString::fromStdString(
                                browser::ScriptStringLiteral(At("/popup.html").toStdString()))));
    EXPECT_TRUE(WaitUntil([&] { return m_lines.contains(Refused(At("/popup.html"))); }))
        << m_lines.join(", ").toStdString();
    EXPECT_EQ(m_defaultBrowser, QStringList{elsewhere});
    EXPECT_EQ(m_server->Count("/elsewhere.html"), 0);
    EXPECT_EQ(m_server->Count("/popup.html"), 0);
}

TEST_F(Trust, APageThatLeavesForAnotherHostByItselfIsRefused)
{
    Serve("/elsewhere.html", HtmlPage({}, "elsewhere"));
    const QString elsewhere = m_server->OtherOriginAddress(QStringLiteral("/elsewhere.html"));
    Serve("/leaving.html",
          HtmlPage({}, QStringLiteral("<script>location.href = %1;</script>")
                           .arg(QString::fromStdString(
                               browser::ScriptStringLiteral(elsewhere.toStdString())))));
    Seen seen;
    TWebBrowser& browser = NewBrowser(seen);
    browser.Navigate(At("/leaving.html"));
    EXPECT_TRUE(WaitUntil([&] { return m_lines.contains(Refused(elsewhere)); }))
        << m_lines.join(", ").toStdString();
    EXPECT_EQ(m_server->Count("/elsewhere.html"), 0);
    EXPECT_EQ(seen.navigated, QStringList{At("/leaving.html")});
    EXPECT_EQ(browser.LocationURL(), At("/leaving.html"));
}

TEST_F(Trust, ARedirectToAnotherHostIsRefused)
{
    Serve("/elsewhere.html", HtmlPage({}, "elsewhere"));
    const QString elsewhere = m_server->OtherOriginAddress(QStringLiteral("/elsewhere.html"));
    m_server->Redirect("/jump.html", elsewhere.toUtf8());
    Seen seen;
    TWebBrowser& browser = NewBrowser(seen);
    browser.Navigate(At("/jump.html"));
    EXPECT_TRUE(WaitUntil([&] { return m_lines.contains(Refused(elsewhere)); }))
        << m_lines.join(", ").toStdString();
    EXPECT_EQ(m_server->Count("/jump.html"), 1);
    EXPECT_EQ(m_server->Count("/elsewhere.html"), 0);
    EXPECT_FALSE(seen.navigated.contains(elsewhere));
}

TEST_F(Trust, TheProgramIsNotSentToAnotherHost)
{
    Serve("/elsewhere.html", HtmlPage({}, "elsewhere"));
    const QString elsewhere = m_server->OtherOriginAddress(QStringLiteral("/elsewhere.html"));
    Seen seen;
    TWebBrowser& browser = NewBrowser(seen);
    browser.Navigate(elsewhere);
    EXPECT_TRUE(WaitUntil([&] { return m_lines.contains(Refused(elsewhere)); }));
    EXPECT_EQ(m_server->Count("/elsewhere.html"), 0);
    EXPECT_TRUE(seen.navigated.isEmpty()) << seen.navigated.join(", ").toStdString();
}

TEST_F(Trust, FramesOfOtherHostsLoadInATrustedPage)
{
    Serve("/ad.html", HtmlPage({}, "ad"));
    const QString ad = m_server->OtherOriginAddress(QStringLiteral("/ad.html"));
    Serve("/portal.html",
          HtmlPage({}, QStringLiteral("<iframe src=\"%1\"></iframe>").arg(ad.toHtmlEscaped())));
    Seen seen;
    TWebBrowser& browser = NewBrowser(seen);
    ASSERT_TRUE(NavigateAndWait(browser, seen, At("/portal.html")));
    EXPECT_TRUE(WaitUntil([&] { return seen.completed.contains(ad); }));
    EXPECT_EQ(m_server->Count("/ad.html"), 1);
    EXPECT_TRUE(m_lines.isEmpty()) << m_lines.join(", ").toStdString();
}

TEST_F(Trust, AWebPageReachesNoPictureOfTheProgram)
{
    // A picture that Qt itself keeps under qrc:, as the program keeps its own.
    const QString picture = QStringLiteral("qrc:/qt-project.org/qmessagebox/images/qtlogo-64.png");
    ASSERT_TRUE(QFile::exists(QStringLiteral(":/qt-project.org/qmessagebox/images/qtlogo-64.png")));
    const QString literal =
        QString::fromStdString(browser::ScriptStringLiteral(picture.toStdString()));
    Serve("/probe.html",
          HtmlPage({}, QStringLiteral("<script>const image = new Image();"
                                      "image.onload = () => location.hash = 'loaded';"
                                      "image.onerror = () => location.hash = 'refused';"
                                      "image.src = %1;</script>")
                           .arg(literal)));
    Seen seen;
    TWebBrowser& browser = NewBrowser(seen);
    browser.Navigate(At("/probe.html"));
    EXPECT_TRUE(WaitUntil([&] { return browser.LocationURL().contains(QLatin1Char('#')); }));
    EXPECT_EQ(browser.LocationURL(), At("/probe.html#refused"));
    // Nor does the page go there itself.
    PageScript(browser, QStringLiteral("location.href = %1;").arg(literal));
    EXPECT_TRUE(WaitUntil([&] { return m_lines.contains(Refused(picture)); }))
        << m_lines.join(", ").toStdString();
    EXPECT_EQ(browser.LocationURL(), At("/probe.html#refused"));
}

TEST_F(Trust, TheProgramsOwnPagesStayAndReload)
{
    Seen seen;
    TWebBrowser& browser = NewBrowser(seen);
    ASSERT_TRUE(NavigateAndWait(browser, seen, kBlank));
    browser.Refresh();
    ASSERT_TRUE(WaitUntil([&] { return seen.navigated.count(kBlank) == 2; }));
    const QString launch = QStringLiteral("client://loadgame|") + At("/game.html");
    ASSERT_TRUE(NavigateAndWait(browser, seen, launch));
    Serve("/page.html", HtmlPage({}, "page"));
    ASSERT_TRUE(NavigateAndWait(browser, seen, At("/page.html")));
    EXPECT_TRUE(m_lines.isEmpty()) << m_lines.join(", ").toStdString();
    EXPECT_EQ(seen.navigated, (QStringList{kBlank, kBlank, launch, At("/page.html")}));
}

TEST_F(Trust, AHugeRefusedAddressGivesOneShortLineWithoutItsQuery)
{
    Seen seen;
    TWebBrowser& browser = NewBrowser(seen);
    Serve("/page.html", HtmlPage({}, "page"));
    ASSERT_TRUE(NavigateAndWait(browser, seen, At("/page.html")));
    // The same refusal, three times at once.
    PageScript(browser, QStringLiteral("const huge = 'http://localhost/' + 'a'.repeat(200000) + "
                                       "'?session=SID-123';"
                                       "for (let i = 0; i < 3; ++i) window.open(huge);"));
    ASSERT_TRUE(WaitUntil([&] { return m_lines.size() == 2; })) << m_lines.size();
    EXPECT_TRUE(m_lines[0].startsWith(QStringLiteral("Navigation refused：http://localhost/aaa")));
    EXPECT_LE(m_lines[0].size(), 19 + 200);
    EXPECT_FALSE(m_lines.join(QString()).contains(QStringLiteral("SID"))) << "no query";
    EXPECT_EQ(m_lines[1], m_lines[0] + QStringLiteral(" (2 more within 1 s)"));
}

using Input = BrowserTest;

TEST_F(Input, OnlyThePageWidgetsAreInside)
{
    Seen seen;
    TWebBrowser& browser = NewBrowser(seen);
    ASSERT_TRUE(NavigateAndWait(browser, seen, kBlank));
    auto* view = browser.findChild<QWebEngineView*>();
    ASSERT_NE(view, nullptr);
    const auto pageWidgets = view->findChildren<QWidget*>();
    ASSERT_FALSE(pageWidgets.isEmpty());
    for (QWidget* widget : pageWidgets)
        EXPECT_TRUE(browser.IsInside(widget)) << widget->metaObject()->className();
    QWidget outside;
    QObject notAWidget;
    EXPECT_FALSE(browser.IsInside(view));
    EXPECT_FALSE(browser.IsInside(&browser));
    EXPECT_FALSE(browser.IsInside(browser.window()));
    EXPECT_FALSE(browser.IsInside(&outside));
    EXPECT_FALSE(browser.IsInside(&notAWidget));
    EXPECT_FALSE(browser.IsInside(nullptr));
}

TEST_F(Input, FocusGivenToTheBrowserGoesToThePage)
{
    Seen seen;
    TWebBrowser& browser = NewBrowser(seen);
    auto* edit = new QLineEdit(browser.window());
    browser.window()->layout()->addWidget(edit);
    ASSERT_TRUE(NavigateAndWait(browser, seen, kBlank));
    browser.window()->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return browser.window()->isActiveWindow(); }));
    edit->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return edit->hasFocus(); }));
    browser.setFocus();
    EXPECT_TRUE(WaitUntil([&] { return browser.IsInside(QApplication::focusWidget()); }));
}

using PagesOfTheWeb = BrowserTest;

// The permission comes at once and without a prompt: the trusted host's page has it, a frame of
// another origin inside that page is refused, as where notifications are blocked.
TEST_F(PagesOfTheWeb, OnlyTheTrustedHostsPagesMayShowNotifications)
{
    const auto asking = [](const QString& answers) {
        return QStringLiteral("<script>Notification.requestPermission().then("
                              "answer => fetch('%1?' + answer + '&now=' + Notification.permission)"
                              ");</script>")
            .arg(answers);
    };
    const QString ad = m_server->OtherOriginAddress(QStringLiteral("/ad.html"));
    Serve("/ad.html", HtmlPage({}, asking(QStringLiteral("/ad-answer"))));
    Serve("/game.html",
          HtmlPage({}, asking(QStringLiteral("/game-answer")) +
                           QStringLiteral("<iframe src=\"%1\"></iframe>").arg(ad.toHtmlEscaped())));
    Seen seen;
    TWebBrowser& browser = NewBrowser(seen);
    ASSERT_TRUE(NavigateAndWait(browser, seen, At("/game.html")));
    EXPECT_EQ(NextQuery("/game-answer", 0), QStringLiteral("granted&now=granted"));
    EXPECT_EQ(NextQuery("/ad-answer", 0), QStringLiteral("denied&now=denied"));
    EXPECT_TRUE(m_lines.isEmpty()) << m_lines.join(", ").toStdString();
}

// Both the page's script and its server can tell that the page runs inside the program.
TEST_F(PagesOfTheWeb, PagesAndServersSeeTheProductToken)
{
    Serve("/portal.html",
          HtmlPage({},
                   "<script>fetch('/agent?' + encodeURIComponent(navigator.userAgent));</script>"));
    Seen seen;
    TWebBrowser& browser = NewBrowser(seen);
    ASSERT_TRUE(NavigateAndWait(browser, seen, At("/portal.html")));
    const QString token = QStringLiteral(" Korvalin/" KORVALIN_VERSION);
    const QString script = NextQuery("/agent", 0);
    EXPECT_TRUE(script.endsWith(token)) << script.toStdString();
    EXPECT_TRUE(script.startsWith(QStringLiteral("Mozilla/5.0 "))) << script.toStdString();
    EXPECT_EQ(script.count(QStringLiteral("Korvalin/")), 1) << script.toStdString();
    ASSERT_EQ(m_server->Count("/portal.html"), 1);
    EXPECT_EQ(QString::fromUtf8(m_server->Requests("/portal.html").at(0).userAgent), script);
}

} // namespace
