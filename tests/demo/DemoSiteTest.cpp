// The bundled demo site as the program meets it: demo/serve.py on a free loopback port, asked
// for the addresses the launcher builds, its pages judged by the launcher's own address rules.
#include "launcher/LaunchRules.h"
#include "state/ProcessState.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct Reply
{
    // 0 means that no HTTP status arrived, for example when the connection failed.
    int status = 0;
    QString body;
    // Raw header values, empty when the reply lacks the header.
    QByteArray contentType, cacheControl, setCookie;
};

// Every value of one attribute in a page, in document order.
QStringList AttributeValues(const QString& html, const QString& attribute)
{
    QStringList values;
    // The blank required before the name keeps "src" from matching inside "data-src". Only values
    // in double quotes are found.
    QRegularExpression pattern("\\s" + attribute + "=\"([^\"]*)\"");
    // Decodes &amp; so that addresses can be requested as a browser would: "?a=1&amp;b=2" becomes
    // "?a=1&b=2". Other entities stay as written.
    for (const auto& match : pattern.globalMatch(html))
        values << match.captured(1).replace("&amp;", "&");
    return values;
}

QString Title(const QString& html)
{
    // Gives an empty string for a missing title as well as for a blank one, so one isEmpty check
    // covers both.
    return QRegularExpression("<title>([^<]*)</title>").match(html).captured(1).trimmed();
}

bool HasElementWithId(const QString& html, const QString& id)
{
    return AttributeValues(html, "id").contains(id);
}

// The addresses a page makes the browser fetch or go to: links, frames, pictures, scripts,
// stylesheets, and url(...) inside styles.
QStringList References(const QString& text)
{
    QStringList refs = AttributeValues(text, "href") + AttributeValues(text, "src");
    // The quotes around the address are optional and are not captured. This also finds addresses
    // in a plain stylesheet, where the attribute patterns have nothing to match.
    QRegularExpression cssUrl("url\\(\\s*[\"']?([^\"')]+)[\"']?\\s*\\)");
    for (const auto& match : cssUrl.globalMatch(text))
        refs << match.captured(1);
    return refs;
}

// Starts a fresh server with its own temporary directory for each test, so the logs hold that
// test's requests alone. The application object is shared by the whole suite, since the network
// classes and the event loops need one.
class DemoSite : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // QCoreApplication keeps references to argc and argv, so they must live as long as it
        // does; hence the statics.
        static int argc = 1;
        static char arg0[] = "demo_site_test";
        static char* argv[] = {arg0, nullptr};
        s_app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // Destroys the application while the program is still running normally, rather than among the
    // statics at exit.
    static void TearDownTestSuite() { s_app.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // A proxy configured on the machine must not come between the test and the loopback
        // address.
        m_network.setProxy(QNetworkProxy::NoProxy);
        m_server.setProgram("python3");
        const QString serve = QStringLiteral(KORVALIN_SOURCE_DIR "/demo/serve.py");
        // Port 0 lets the system pick a free port, so the number is known only from the server's
        // own message.
        m_server.setArguments({serve, "--port", "0", "--log", LogPath(), "--agents", AgentsPath()});
        // canReadLine and readLine would otherwise look at standard output and miss the line that
        // names the port.
        m_server.setReadChannel(QProcess::StandardError);
        m_server.start();
        ASSERT_TRUE(m_server.waitForStarted(10000)) << m_server.errorString().toStdString();
        // The server names its port on standard error once it listens.
        QRegularExpression ready("demo site on http://(127\\.0\\.0\\.1:\\d+)/");
        // Ends when the address has been found, or when no output arrives for ten seconds or the
        // process exits. The inner loop takes complete lines only, so a message that arrives in
        // pieces is not matched half-read.
        while (m_host.isEmpty() && m_server.waitForReadyRead(10000)) {
            while (m_server.canReadLine())
                if (auto match = ready.match(QString::fromUtf8(m_server.readLine()));
                    match.hasMatch())
                    m_host = match.captured(1);
        }
        ASSERT_FALSE(m_host.isEmpty()) << "serve.py did not report its port";
        // Both of the launcher's hosts are the demo site, port included, so the addresses it
        // builds and judges refer to this server.
        m_hosts = {m_host.toStdString(), m_host.toStdString()};
    }

    void TearDown() override
    {
        m_server.terminate();
        // Waits for the process to end before the members are destroyed and the directory with its
        // logs is removed.
        m_server.waitForFinished(10000);
    }

    QString LogPath() const { return m_dir.filePath("requests.log"); }
    QString AgentsPath() const { return m_dir.filePath("agents.log"); }
    QUrl Url(const QString& path) const { return QUrl("http://" + m_host + path); }

    // Makes the asynchronous request look synchronous by running a local event loop until the
    // reply has finished or ten seconds have passed.
    Reply Get(const QUrl& url)
    {
        QNetworkRequest request(url);
        std::unique_ptr<QNetworkReply> reply(m_network.get(request));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // With the loop as its context the timer is dropped when the loop goes out of scope, so a
        // late timeout cannot reach a dead object.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(reply->isFinished()) << url.toString().toStdString();
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                QString::fromUtf8(reply->readAll()), reply->rawHeader("Content-Type"),
                reply->rawHeader("Cache-Control"), reply->rawHeader("Set-Cookie")};
    }

    // A page together with the scripts it loads from the site: what runs in the browser.
    QString PageWithScripts(const QUrl& url)
    {
        QString text = Get(url).body;
        for (const auto& script : AttributeValues(text, "src"))
            if (script.endsWith(".js"))
                text += Get(url.resolved(QUrl(script))).body;
        return text;
    }

    // Uses the launcher's own builder, so the site is asked for exactly the form of address that
    // the launcher produces.
    QUrl RedirectUrl(int type)
    {
        return QUrl(QString::fromStdU16String(
            launch::BuildRedirectAddress(JumpId, type, launch::DrawVer(), m_hosts)));
    }

    launch::Verdict Judge(const QUrl& url) const
    {
        // The launcher's rules get the percent-encoded form of the address, with the demo site as
        // their hosts.
        return launch::ClassifyNavigatedAddress(url.toString(QUrl::FullyEncoded).toStdString(),
                                                false, m_hosts);
    }

    static inline std::unique_ptr<QCoreApplication> s_app;
    QTemporaryDir m_dir;
    QProcess m_server;
    QString m_host;
    launch::Hosts m_hosts;
    QNetworkAccessManager m_network;
};

struct PageType
{
    int type;
    const char* label; // the fallback link's text
};

// The expected types and labels. The redirect page must offer exactly these, so a type added to
// one side has to be added to the other.
const PageType kPageTypes[] = {
    {0, "游戏门户"}, {1, "官方网站"}, {2, "充值中心"}, {3, "客服中心"}, {4, "游戏论坛"},
};

TEST_F(DemoSite, RedirectPageLinksEveryPageTypeToItsOwnPage)
{
    QUrl redirect = RedirectUrl(0);
    Reply page = Get(redirect);
    ASSERT_EQ(page.status, 200) << redirect.toString().toStdString();
    EXPECT_TRUE(page.contentType.contains("charset=utf-8")) << page.contentType.toStdString();

    // Expects data-type directly before href and nothing else in the tag, so the page's markup has
    // to keep this form.
    QRegularExpression link("<a data-type=\"(\\d+)\" href=\"([^\"]+)\">([^<]*)</a>");
    QMap<int, QPair<QString, QString>> links; // type -> (target, label)
    for (const auto& match : link.globalMatch(page.body)) {
        int type = match.captured(1).toInt();
        // Reported here because the assignment below would silently replace the first link.
        EXPECT_FALSE(links.contains(type)) << "two links for type " << type;
        links[type] = {match.captured(2), match.captured(3)};
    }
    EXPECT_EQ(links.size(), static_cast<qsizetype>(std::size(kPageTypes)));

    // Collects paths without their queries: five entries at the end mean that no two types lead to
    // the same page.
    QSet<QString> targets;
    for (const auto& c : kPageTypes) {
        SCOPED_TRACE(c.label);
        // Has to precede the lookups, since operator[] on a QMap inserts an empty entry for a
        // missing key.
        ASSERT_TRUE(links.contains(c.type));
        EXPECT_EQ(links[c.type].second, QString::fromUtf8(c.label));
        QUrl target = redirect.resolved(QUrl(links[c.type].first));
        targets << target.path();
        Reply reached = Get(target);
        EXPECT_EQ(reached.status, 200) << target.toString().toStdString();
        EXPECT_FALSE(Title(reached.body).isEmpty());
        // A target that looked like a game page would start the game instead of showing it.
        EXPECT_EQ(Judge(target).kind, launch::VerdictKind::NoAction)
            << target.toString().toStdString();
    }
    EXPECT_EQ(targets.size(), static_cast<qsizetype>(std::size(kPageTypes))) << "targets repeat";

    // Type 0 was requested at the start of the test, so the loop begins at 1.
    for (int type = 1; type <= 4; ++type)
        EXPECT_EQ(Get(RedirectUrl(type)).status, 200) << "type " << type;
}

TEST_F(DemoSite, PortalStartsTheGameFromItsPageAndFromAFrame)
{
    QUrl portal = Url("/portal/index.html");
    QString html = Get(portal).body;
    ASSERT_FALSE(html.isEmpty());
    // The portal must not count as a game page itself, or opening it would start the game.
    ASSERT_EQ(Judge(portal).kind, launch::VerdictKind::NoAction);

    // The page's own start buttons, then those of the frames it holds.
    struct Starter
    {
        QUrl page;
        QString game;
    };
    std::vector<Starter> starters;
    // Notes the start buttons of one page and checks that the page, or a script it loads, contains
    // the launch prefix. The buttons hold just the game's address, so without the prefix they
    // would start nothing.
    auto collect = [&](const QUrl& page, const QString& text) {
        for (const auto& game : AttributeValues(text, "data-game"))
            starters.push_back({page, game});
        EXPECT_TRUE(PageWithScripts(page).contains(QString::fromUtf8(launch::kLaunchPrefix)))
            << page.toString().toStdString() << " does not navigate to the launch prefix";
    };
    collect(portal, html);
    // Taken before the frames are read, so that buttons on the page and buttons in frames can be
    // checked separately.
    std::size_t onPage = starters.size();
    QRegularExpression frame("<iframe[^>]*\\ssrc=\"([^\"]+)\"");
    for (const auto& match : frame.globalMatch(html)) {
        QUrl framePage = portal.resolved(QUrl(match.captured(1)));
        collect(framePage, Get(framePage).body);
    }
    EXPECT_GE(onPage, 2u) << "the server list starts at least two servers";
    EXPECT_GT(starters.size(), onPage) << "no frame of the portal starts the game";

    bool wholeWorkArea = false;
    for (const auto& starter : starters) {
        // Resolved against the page that holds the button; for a button in a frame that is the
        // frame's address, not the portal's.
        QUrl game = starter.page.resolved(QUrl(starter.game));
        SCOPED_TRACE(game.toString().toStdString());
        // Collected over all buttons, as one game that asks for the maximum window size is enough.
        wholeWorkArea |= game.query().contains("windowsize=max");
        Reply reached = Get(game);
        EXPECT_EQ(reached.status, 200);
        EXPECT_TRUE(HasElementWithId(reached.body, "keys"));
    }
    EXPECT_TRUE(wholeWorkArea) << "no server opens the game over the whole work area";
}

TEST_F(DemoSite, PortalLinksStraightToAGamePage)
{
    QUrl portal = Url("/portal/index.html");
    QStringList gamePages;
    for (const auto& href : AttributeValues(Get(portal).body, "href")) {
        QUrl target = portal.resolved(QUrl(href));
        launch::Verdict verdict = Judge(target);
        // Ordinary links are passed over; only those the launcher would take as a game page are
        // examined.
        if (verdict.kind != launch::VerdictKind::LaunchGame)
            continue;
        // The address handed to the game must be the link's target, unchanged.
        EXPECT_EQ(QString::fromStdString(verdict.gameAddress), target.toString());
        gamePages << target.toString();
    }
    // Without this check an empty list would let the loop below pass without testing anything.
    ASSERT_FALSE(gamePages.isEmpty()) << "no link carries a game-page marker";
    for (const auto& page : gamePages) {
        SCOPED_TRACE(page.toStdString());
        EXPECT_TRUE(page.contains("/playgame_"));
        Reply reached = Get(QUrl(page));
        EXPECT_EQ(reached.status, 200);
        EXPECT_TRUE(HasElementWithId(reached.body, "keys"));
    }
}

struct GamePage
{
    const char* name;
    const char* path;
};

// One page for each way to reach the game: the address that start buttons pass after the launch
// prefix, and the path that carries a game-page marker.
const GamePage kGamePages[] = {
    {"ByLaunchPrefix", "/game/index.html?server=1"},
    {"ByMarkerA", "/playgame_1.html"},
};

TEST_F(DemoSite, GamePagesShowTheKeysThatReachThem)
{
    for (const auto& c : kGamePages) {
        SCOPED_TRACE(c.name);
        QUrl url = Url(c.path);
        Reply page = Get(url);
        ASSERT_EQ(page.status, 200);
        EXPECT_FALSE(Title(page.body).isEmpty());
        EXPECT_TRUE(HasElementWithId(page.body, "keys"));
        EXPECT_TRUE(HasElementWithId(page.body, "score"));
        // The game window takes a body border away after loading; the page must have one.
        EXPECT_TRUE(
            QRegularExpression("<body style=\"border: *[1-9]\\d*px ").match(page.body).hasMatch());
        // A text search over the page and its scripts: it shows that the name is present, not that
        // the code behind it runs.
        EXPECT_TRUE(PageWithScripts(url).contains("window.korvalinKeys"));
    }
}

TEST_F(DemoSite, EverythingReachableIsServedFromTheSiteItself)
{
    // Starting at the redirect page, follow every reference of every page, style and script.
    QList<QUrl> queue{RedirectUrl(0), Url("/game/index.html"), Url("/cache/probe.html")};
    // Addresses already requested. Pages link back to one another, so the walk would not end
    // without it.
    QSet<QString> seen;
    while (!queue.isEmpty()) {
        // Without the fragment, two links to different places in one page count as a single
        // address.
        QUrl url = queue.takeFirst().adjusted(QUrl::RemoveFragment);
        if (seen.contains(url.toString()))
            continue;
        seen << url.toString();
        Reply reply = Get(url);
        EXPECT_EQ(reply.status, 200) << url.toString().toStdString();
        // Only text is searched for further addresses. An SVG is served as image/svg+xml, so it is
        // fetched but not read for references.
        if (!reply.contentType.startsWith("text/"))
            continue;
        for (const auto& ref : References(reply.body)) {
            QUrl target = url.resolved(QUrl(ref));
            // In-page anchors and inline data fetch nothing.
            if (ref.startsWith('#') || target.scheme() == "data")
                continue;
            EXPECT_EQ(target.authority().toStdString(), m_host.toStdString())
                << url.toString().toStdString() << " refers to " << ref.toStdString();
            // A foreign address is reported above but not queued, so the walk itself stays on the
            // site.
            if (target.authority() == m_host)
                queue << target;
        }
    }
    // Guards against a walk that ends early: if links went missing, few pages would be visited and
    // the checks above would still pass.
    for (const char* page : {"/web/index.html", "/pay/index.html", "/kefu/index.html",
                             "/bbs/index.html", "/playgame_1.html", "/static/banner.svg"})
        EXPECT_TRUE(seen.contains(Url(page).toString())) << page << " was not reached";
}

TEST_F(DemoSite, CacheProbeAloneSetsTheLoginCookie)
{
    Reply probe = Get(Url("/cache/probe.html"));
    EXPECT_EQ(probe.status, 200);
    // Only the cookie's name is fixed; its value is left open.
    EXPECT_TRUE(probe.setCookie.startsWith("korvalin_login=")) << probe.setCookie.toStdString();
    EXPECT_EQ(probe.cacheControl, "max-age=3600");

    Reply portal = Get(Url("/portal/index.html"));
    // An empty value means that the reply had no Set-Cookie header. The caching time is the same
    // on both pages, so the cookie is what sets the probe apart.
    EXPECT_TRUE(portal.setCookie.isEmpty());
    EXPECT_EQ(portal.cacheControl, "max-age=3600");
}

TEST_F(DemoSite, LogRecordsEveryRequestInOrder)
{
    QUrl redirect = RedirectUrl(2);
    Get(redirect);
    // The missing page is asked for on purpose: a request answered with 404 has to appear in the
    // log too.
    EXPECT_EQ(Get(Url("/no/such/page.html")).status, 404);
    Get(Url("/cache/probe.html"));

    // A request is logged before its reply is sent, so the file is complete by now.
    QFile log(LogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log holds the path and query without scheme and host, so those are removed from the
    // redirect address before comparing. Comparing the whole file also rules out extra lines.
    EXPECT_EQ(QString::fromUtf8(log.readAll()),
              "GET " + redirect.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority) + "\n" +
                  "GET /no/such/page.html\n"
                  "GET /cache/probe.html\n");
}

// The game's reports of its notifications have an answer, and both logs name every request, the
// agents' log with the User-Agent it came with.
TEST_F(DemoSite, AnswersTheGamesReportsAndLogsWhoAsked)
{
    QNetworkRequest request(Url("/game/report?notification=click&level=2"));
    // The two blanks before "Korvalin" are deliberate; the agents' log is expected to reduce them
    // to one. The request is made by hand because Get sets no agent.
    request.setHeader(QNetworkRequest::UserAgentHeader, "Probe/1.0 (X11)  Korvalin/1.2.4.5");
    std::unique_ptr<QNetworkReply> reply(m_network.get(request));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_TRUE(reply->isFinished());
    // 204 means success without content, so the body must be empty as well.
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 204);
    EXPECT_TRUE(reply->readAll().isEmpty());

    // The badge the portal's line "in the client" shows.
    const Reply badge = Get(Url("/static/client.svg"));
    EXPECT_EQ(badge.status, 200);
    EXPECT_EQ(badge.contentType, "image/svg+xml");

    QFile requests(LogPath());
    ASSERT_TRUE(requests.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(requests.readAll()),
              "GET /game/report?notification=click&level=2\nGET /static/client.svg\n");
    QFile agents(AgentsPath());
    ASSERT_TRUE(agents.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(agents.readAll()).split('\n');
    // Splitting leaves an empty piece after the last line break, so the two logged lines may give
    // three entries.
    ASSERT_GE(lines.size(), 2);
    // Blanks inside the agent are one space: a line is the path, a space and the agent.
    EXPECT_EQ(lines[0], "/game/report?notification=click&level=2 Probe/1.0 (X11) Korvalin/1.2.4.5");
    // Get sends Qt's default agent, which can differ between Qt versions, so only the path and the
    // space after it are checked.
    EXPECT_TRUE(lines[1].startsWith("/static/client.svg ")) << lines[1].toStdString();
}

} // namespace
