#include "EngineSession.h"
#include "platform/browser/TWebBrowser.h"
#include "platform/browser/TrustedHosts.h"
#include "support/LocalHttpServer.h"
#include "support/QtTestSupport.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTcpServer>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace {

// One browser in a window of its own, in a private profile, with a page server on loopback.
class Recovery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(m_engine.Start());
        m_server = &m_engine.Server();
        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        m_browser = new TWebBrowser(m_window.get());
        layout->addWidget(m_browser);
        QObject::connect(m_browser, &TWebBrowser::DocumentComplete,
                         [this](const QString& address) { m_completed << address; });
        m_window->resize(640, 400);
        m_window->show();
    }

    void TearDown() override
    {
        m_window.reset();
        m_engine.Stop();
    }

    QString At(const QString& path) const { return m_server->Address(path); }
    void Serve(const QByteArray& path, const QString& head, const QString& body)
    {
        m_server->Serve(path, {HtmlPage(head, body), "no-store", {}});
    }

    ::testing::AssertionResult NavigateAndWait(const QString& address)
    {
        const auto before = m_completed.count(address);
        m_browser->Navigate(address);
        if (WaitUntil([&] { return m_completed.count(address) > before; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "no document completed at " << address.toStdString();
    }

    QWebEngineView* View() const { return m_browser->findChild<QWebEngineView*>(); }

    // The button of the program's own page, while that page is shown.
    QPushButton* OwnPageButton() const
    {
        for (auto* button : m_browser->findChildren<QPushButton*>())
            if (button->isVisible())
                return button;
        return nullptr;
    }
    QString OwnPageButtonText() const
    {
        const QPushButton* button = OwnPageButton();
        return button ? button->text() : QString();
    }
    // Waits until the program's own page shows, with the button's text.
    ::testing::AssertionResult OwnPageShows(const QString& button, int timeoutMs = 30000)
    {
        if (WaitUntil([&] { return OwnPageButtonText() == button; }, timeoutMs))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the program's own page did not show with " << button.toStdString()
               << "; shown: " << OwnPageButtonText().toStdString();
    }

    // Kills the page's renderer and waits until the program's crash page shows.
    ::testing::AssertionResult KillRenderer()
    {
        // The page may name its renderer a moment after it has changed it.
        if (WaitUntil([&] {
                const qint64 pid = View()->page()->renderProcessPid();
                if (pid > 0)
                    ::kill(static_cast<pid_t>(pid), SIGKILL);
                return OwnPageShows(QStringLiteral("重新加载"), 10000);
            }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the crash page did not show";
    }

    EngineSession m_engine{"page_recovery_test"};
    LocalHttpServer* m_server = nullptr;
    std::unique_ptr<QWidget> m_window;
    TWebBrowser* m_browser = nullptr;
    QStringList m_completed;
};

const QString kRetry = QStringLiteral("立即重试");
const QString kReload = QStringLiteral("重新加载");

TEST_F(Recovery, ARefusedConnectionShowsTheOfflinePageUntilTheServerComesBack)
{
    const quint16 port = FreePort();
    const QString address = QStringLiteral("http://127.0.0.1:%1/portal.html").arg(port);
    browser::ProcessTrustedHosts().Add("127.0.0.1:" + std::to_string(port));
    m_browser->Navigate(address);
    ASSERT_TRUE(OwnPageShows(kRetry));
    EXPECT_EQ(m_browser->LocationURL(), address);

    LocalHttpServer back(port);
    ASSERT_TRUE(back.Listening());
    back.Serve("/portal.html", {HtmlPage("<title>Portal</title>", "portal"), "no-store", {}});
    ASSERT_TRUE(WaitUntil([&] { return m_completed.contains(address); }, 60000))
        << "the page did not come by itself";
    EXPECT_EQ(OwnPageButton(), nullptr);
    EXPECT_EQ(m_browser->LocationURL(), address);
    EXPECT_EQ(m_browser->DocumentTitle(), QStringLiteral("Portal"));
}

TEST_F(Recovery, ASilentServerShowsTheOfflinePageAfterTheTimeOutAndThePageComesWhenItAnswers)
{
    Serve("/game.html", "<title>Game</title>", "game");
    m_server->Hold("/game.html");
    const QString address = At("/game.html");
    m_browser->Navigate(address);
    ASSERT_TRUE(WaitUntil([&] { return m_server->Count("/game.html") == 1; }));
    EXPECT_EQ(OwnPageButton(), nullptr) << "the page waits for its answer a while";
    ASSERT_TRUE(OwnPageShows(kRetry, 40000));
    EXPECT_EQ(m_browser->LocationURL(), address);
    m_server->Release("/game.html");
    ASSERT_TRUE(WaitUntil([&] { return m_completed.contains(address); }, 60000));
    EXPECT_EQ(OwnPageButton(), nullptr);
    EXPECT_GE(m_server->Count("/game.html"), 2);
}

TEST_F(Recovery, ACrashedRendererShowsTheCrashedPageWhoseButtonAndRefreshLoadAgain)
{
    Serve("/game.html", "<title>Game</title>", "game");
    const QString address = At("/game.html");
    ASSERT_TRUE(NavigateAndWait(address));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The page may name its renderer a moment after it has changed it.
        ASSERT_TRUE(WaitUntil([&] {
            const qint64 pid = View()->page()->renderProcessPid();
            if (pid > 0)
                ::kill(static_cast<pid_t>(pid), SIGKILL);
            return OwnPageShows(kReload, 10000);
        }));
        EXPECT_EQ(m_browser->LocationURL(), address);
        const int before = m_server->Count("/game.html");
        if (round == 0)
            OwnPageButton()->click();
        else
            m_browser->Refresh();
        // The page is asked for again and takes the program's own page's place.
        ASSERT_TRUE(WaitUntil([&] {
            return m_server->Count("/game.html") > before && OwnPageButton() == nullptr &&
                   !m_browser->Busy();
        }));
        EXPECT_EQ(m_browser->LocationURL(), address);
    }
}

// The document is there but its load goes on (a picture the server holds): the renderer's end
// fails that load too, and the crash page stays, not the offline page with its retries.
TEST_F(Recovery, ARendererEndedWhileItsPageStillLoadsShowsTheCrashedPage)
{
    m_server->Hold("/held.png");
    Serve("/game.html", "<title>Game</title>", "game<img src=\"/held.png\">");
    const QString address = At("/game.html");
    m_browser->Navigate(address);
    ASSERT_TRUE(WaitUntil([&] { return m_server->Count("/held.png") == 1; }));
    ASSERT_TRUE(m_browser->Busy()) << "the page's load has ended";
    ASSERT_TRUE(KillRenderer());
    EXPECT_TRUE(WaitUntil([&] { return !m_browser->Busy(); }));
    // An offline page would have asked for the page again within its first retry's delay.
    EXPECT_FALSE(WaitUntil([&] { return m_server->Count("/game.html") > 1; }, 3000));
    EXPECT_EQ(OwnPageButtonText(), kReload);
    m_server->Release("/held.png");
}

// Word of a load the renderer finished just before its end can come after the word of its end
// (here the engine's own word of the page's load, told again after the crash): the crash page
// stays until a new load's document comes.
TEST_F(Recovery, ALoadToldOfAfterItsRendererEndedLeavesTheCrashedPage)
{
    Serve("/game.html", "<title>Game</title>", "game");
    const QString address = At("/game.html");
    std::optional<QWebEngineLoadingInfo> loaded;
    QObject::connect(View()->page(), &QWebEnginePage::loadingChanged,
                     [&](const QWebEngineLoadingInfo& info) {
                         if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
                             loaded = info;
                     });
    ASSERT_TRUE(NavigateAndWait(address));
    ASSERT_TRUE(WaitUntil([&] { return loaded.has_value() && !m_browser->Busy(); }));
    ASSERT_TRUE(KillRenderer());
    emit View()->page()->loadingChanged(*loaded);
    EXPECT_EQ(OwnPageButtonText(), kReload) << "the crash page went with the old load";
    const int before = m_server->Count("/game.html");
    m_browser->Refresh();
    EXPECT_TRUE(WaitUntil([&] {
        return m_server->Count("/game.html") > before && OwnPageButton() == nullptr &&
               !m_browser->Busy();
    })) << "a new load's document takes its place";
}

TEST_F(Recovery, AHungRendererIsEndedAndRefreshAndANewNavigationLoadAnew)
{
    // The page stops answering right after it has loaded.
    Serve("/hung.html", "<title>Hung</title>",
          "<script>addEventListener('load', () => setTimeout(() => { for (;;) {} }, 200));"
          "</script>");
    Serve("/next.html", "<title>Next</title>", "next");
    const QString hung = At("/hung.html");
    ASSERT_TRUE(NavigateAndWait(hung));
    const qint64 pid = View()->page()->renderProcessPid();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(OwnPageShows(QStringLiteral("重新加载")));
    EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0) << "the renderer is gone";
    EXPECT_EQ(m_browser->LocationURL(), hung);

    // Loaded anew, it hangs again; the blank page and the navigation held for it still come.
    const int before = m_completed.count(hung);
    m_browser->Refresh();
    ASSERT_TRUE(WaitUntil([&] { return m_completed.count(hung) > before; }));
    EXPECT_EQ(m_server->Count("/hung.html"), 2);
    ASSERT_TRUE(WaitUntil([&] {
        bool answered = false;
        View()->page()->runJavaScript(QStringLiteral("0"),
                                      [&](const QVariant&) { answered = true; });
        return !WaitUntil([&] { return answered; }, 1000);
    })) << "the page did not hang again";
    m_browser->Navigate(QStringLiteral("about:blank"));
    m_browser->Navigate(At("/next.html"));
    ASSERT_TRUE(WaitUntil([&] {
        return m_server->Count("/next.html") == 1 && !m_browser->Busy() &&
               OwnPageButton() == nullptr;
    })) << "the navigation held for the blank page did not come";
    EXPECT_EQ(m_browser->LocationURL(), At("/next.html"));
}

// The renderer that takes a killed one's place runs the program's page scripts: the documents it
// loads report their arrival and completion, whether they come by a reload of the crashed page
// or by a navigation that was on its way when the renderer went.
TEST_F(Recovery, TheRendererAfterAKilledOneReportsItsDocuments)
{
    Serve("/game.html", "<title>Game</title>", "game");
    Serve("/next.html", "<title>Next</title>", "next");
    const QString game = At("/game.html");
    const QString next = At("/next.html");
    ASSERT_TRUE(NavigateAndWait(game));
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        // A load cut short by the kill would show the offline page and load again by itself.
        ASSERT_TRUE(WaitUntil([&] { return !m_browser->Busy(); }));
        ASSERT_TRUE(KillRenderer());
        const int reloads = m_completed.count(game);
        m_browser->Refresh();
        ASSERT_TRUE(WaitUntil([&] { return m_completed.count(game) > reloads; }))
            << "the reloaded page sent no reports";
        EXPECT_EQ(m_browser->DocumentTitle(), QStringLiteral("Game"));
        EXPECT_EQ(OwnPageButton(), nullptr);

        const int asked = m_server->Count("/next.html");
        const int arrived = m_completed.count(next);
        m_server->Hold("/next.html");
        m_browser->Navigate(next);
        ASSERT_TRUE(WaitUntil([&] { return m_server->Count("/next.html") > asked; }));
        ASSERT_TRUE(KillRenderer());
        m_server->Release("/next.html");
        ASSERT_TRUE(WaitUntil([&] { return m_completed.count(next) > arrived; }))
            << "the document that was on its way sent no reports";
        EXPECT_EQ(m_browser->DocumentTitle(), QStringLiteral("Next"));
        EXPECT_EQ(OwnPageButton(), nullptr);
        ASSERT_TRUE(NavigateAndWait(game));
    }
}

// The program runs the report script again in each document once it has loaded; a document
// whose renderer ran it already reports nothing more.
TEST_F(Recovery, ADocumentReportsOnceThoughTheScriptRunsAgainAfterItsLoad)
{
    Serve("/once.html", "<title>Once</title>", "once");
    const QString once = At("/once.html");
    ASSERT_TRUE(NavigateAndWait(once));
    ASSERT_TRUE(WaitUntil([&] { return !m_browser->Busy(); }));
    // The page's questions are answered in the order asked: this one after the program's.
    bool answered = false;
    View()->page()->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld,
                                  [&](const QVariant&) { answered = true; });
    ASSERT_TRUE(WaitUntil([&] { return answered; }));
    EXPECT_EQ(m_completed.count(once), 1);
    EXPECT_EQ(m_server->Count("/once.html"), 1);
}

} // namespace
