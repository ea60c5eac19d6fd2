// A game page's web notifications as the game window's tray balloons, with the real engine, the
// real tray icon and an XEmbed tray in the test session.
#include "GameWindowFixture.h"
#include "game_window/TTrayIcon.h"

#include <QApplication>

namespace {

using localserver::BalloonFlags;

// The page notes what becomes of its notifications in window.notes ("name:show", "name:click",
// "name:close"), the service worker's included, and asks for the permission at once.
const QString kPageScript = QStringLiteral(R"(<script>
window.notes = [];
window.permission = "asking";
Notification.requestPermission().then(answer => permission = answer);
window.notify = function (name, title, body, tag) {
  const n = new Notification(title, {body: body, tag: tag});
  n.onshow = () => notes.push(name + ":show");
  n.onclick = () => notes.push(name + ":click");
  n.onclose = () => notes.push(name + ":close");
  n.onerror = () => notes.push(name + ":error");
  window.last = n;
};
window.worker = navigator.serviceWorker.register("/worker.js")
  .then(() => navigator.serviceWorker.ready);
navigator.serviceWorker.onmessage = event => notes.push(event.data);
</script>)");

// Tells the page of its notifications' click and close, as a game's worker would act on them.
const QByteArray kWorkerScript = R"(
function tell(what) {
  self.clients.matchAll({includeUncontrolled: true})
    .then(clients => clients.forEach(client => client.postMessage(what)));
}
self.addEventListener("notificationclick", event => tell(event.notification.tag + ":click"));
self.addEventListener("notificationclose", event => tell(event.notification.tag + ":close"));
)";

QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

class PageNotifications : public GameWindowTest
{
protected:
    void SetUp() override
    {
        GameWindowTest::SetUp();
        Serve("/game.html", QStringLiteral("<title>Game</title>") + kPageScript,
              QStringLiteral("<p>game</p>"));
        m_http->Serve("/worker.js", {kWorkerScript, "no-store", {}, "text/javascript"});
        ASSERT_TRUE(StartAndWait(At(QStringLiteral("/game.html"))));
        ASSERT_TRUE(WaitUntil([&] { return Evaluate("permission") != QStringLiteral("asking"); }));
        ASSERT_EQ(Evaluate("permission").toString(), QStringLiteral("granted"));
    }

    TTrayIcon& Tray() const { return *m_window->TrayIcon1; }

    void Notify(const QString& name, const QString& title, const QString& body,
                const QString& tag = QStringLiteral("info"))
    {
        Evaluate(QStringLiteral("notify(%1, %2, %3, %4)")
                     .arg(Quoted(name), Quoted(title), Quoted(body), Quoted(tag)));
    }

    QStringList Notes() { return Evaluate("notes").toStringList(); }

    // Waits until the notes are the expected ones, and a moment longer for any that would follow.
    ::testing::AssertionResult NotesBecome(const QStringList& expected)
    {
        WaitUntil([&] { return Notes().size() >= expected.size(); });
        if (Notes() == expected)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << ::testing::PrintToString(Notes());
    }

    // The player clicks the balloon Qt draws beside the tray icon.
    ::testing::AssertionResult ClickTheBalloon()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qstrcmp(widget->metaObject()->className(), "QBalloonTip") == 0 &&
                widget->isVisible()) {
                const QPoint at =
                    widget->mapToGlobal(QPoint(widget->width() / 3, widget->height() / 2));
                Xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                     QStringLiteral("click"), QStringLiteral("1")});
                return ::testing::AssertionSuccess();
            }
        }
        return ::testing::AssertionFailure() << "no balloon to click";
    }
};

TEST_F(PageNotifications, TheyAreTheTrayIconsBalloonWithTheirTagsIcon)
{
    const struct
    {
        const char* tag;
        BalloonFlags flags;
    } cases[] = {
        {"warning", BalloonFlags::bfWarning}, {"error", BalloonFlags::bfError},
        {"info", BalloonFlags::bfInfo},       {"level-2", BalloonFlags::bfInfo},
        {"", BalloonFlags::bfInfo},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const QString title = QStringLiteral("星辰 <b>%1</b>").arg(++number);
        const QString body = QStringLiteral("x & <i>y</i>");
        Notify(QString::number(number), title, body, QString::fromLatin1(c.tag));
        ASSERT_TRUE(WaitUntil([&] { return Tray().BalloonTitle() == title; }))
            << Tray().BalloonTitle().toStdString();
        EXPECT_EQ(Tray().BalloonHint(), body);
        EXPECT_EQ(Tray().BalloonFlags(), c.flags);
        // Qt's balloon beside the XEmbed tray shows plain text.
        EXPECT_TRUE(WaitUntil([&] {
            return BalloonTexts().contains(title) && BalloonTexts().contains(body);
        })) << ::testing::PrintToString(BalloonTexts());
    }
    EXPECT_EQ(Tray().BalloonTimeout(), 10000);
    // Each balloon took the place of the one before: its notification closed.
    EXPECT_TRUE(NotesBecome({"1:show", "1:close", "2:show", "2:close", "3:show", "3:close",
                             "4:show", "4:close", "5:show"}));
}

TEST_F(PageNotifications, TheBalloonsClickBringsTheGameForwardAndFiresClickAndClose)
{
    Notify("a", "level 2", "on you go");
    ASSERT_TRUE(WaitUntil([&] { return BalloonTexts().contains(QStringLiteral("level 2")); }));
    m_window->showMinimized();
    ASSERT_TRUE(WaitUntil([&] { return m_window->isMinimized(); }));
    ASSERT_TRUE(ClickTheBalloon());
    EXPECT_TRUE(WaitUntil([&] { return !m_window->isMinimized() && m_window->isActiveWindow(); }));
    EXPECT_TRUE(NotesBecome({"a:show", "a:click", "a:close"}));

    // Hidden to the tray, the game comes back as the icon's click brings it.
    m_window->HideToTray();
    ASSERT_FALSE(m_window->isVisible());
    Notify("b", "level 3", "on you go");
    ASSERT_TRUE(WaitUntil([&] { return BalloonTexts().contains(QStringLiteral("level 3")); }));
    ASSERT_TRUE(ClickTheBalloon());
    EXPECT_TRUE(WaitUntil([&] { return m_window->isVisible() && m_window->isActiveWindow(); }))
        << "visible " << m_window->isVisible() << ", active " << m_window->isActiveWindow();
    EXPECT_TRUE(NotesBecome({"a:show", "a:click", "a:close", "b:show", "b:click", "b:close"}));
}

TEST_F(PageNotifications, TheBalloonsEndClosesThemAndAClickThenReachesNone)
{
    // Its timeout.
    Tray().SetBalloonTimeout(300);
    Notify("timed", "t", "x");
    EXPECT_TRUE(NotesBecome({"timed:show", "timed:close"}));
    Tray().SetBalloonTimeout(10000);

    // A "showTip" balloon in its place; a click then is that balloon's, not the page's.
    Notify("replaced", "r", "x");
    ASSERT_TRUE(WaitUntil([&] { return Notes().contains(QStringLiteral("replaced:show")); }));
    Tray().SetBalloonTitle(QStringLiteral("tip"));
    Tray().SetBalloonHint(QStringLiteral("from the socket"));
    Tray().ShowBalloonHint();
    EXPECT_TRUE(NotesBecome({"timed:show", "timed:close", "replaced:show", "replaced:close"}));
    ASSERT_TRUE(WaitUntil([&] { return BalloonTexts().contains(QStringLiteral("tip")); }));
    ASSERT_TRUE(ClickTheBalloon());
    ASSERT_TRUE(WaitUntil([&] { return BalloonTexts().isEmpty(); }));

    // The page closes it itself: its balloon goes with it, unclicked.
    Notify("own", "o", "x");
    ASSERT_TRUE(WaitUntil([&] { return BalloonTexts().contains(QStringLiteral("o")); }));
    Evaluate("last.close()");
    ASSERT_TRUE(WaitUntil([&] { return Notes().contains(QStringLiteral("own:close")); }));
    EXPECT_TRUE(WaitUntil([&] { return BalloonTexts().isEmpty(); })) << "the balloon stayed";
    EXPECT_TRUE(NotesBecome(
        {"timed:show", "timed:close", "replaced:show", "replaced:close", "own:show", "own:close"}));
}

// The launcher's time: no tray icon to show a balloon; the notification is dropped and closed.
TEST_F(PageNotifications, WithoutTheTrayIconTheyAreDroppedAndClosed)
{
    Tray().hide();
    Tray().SetBalloonTitle(QStringLiteral("before"));
    Notify("dropped", "level 2", "on you go");
    EXPECT_TRUE(NotesBecome({"dropped:close"}));
    EXPECT_EQ(Tray().BalloonTitle(), QStringLiteral("before"));
    Tray().show();
    Notify("shown", "level 3", "on you go");
    EXPECT_TRUE(NotesBecome({"dropped:close", "shown:show"}));
}

// The service worker's form: its notification is the balloon too, and its worker learns of the
// click and the close.
TEST_F(PageNotifications, AServiceWorkersNotificationIsTheBalloonToo)
{
    Evaluate("worker.then(r => r.showNotification('from the worker', "
             "{body: 'level 4', tag: 'warning'}))");
    ASSERT_TRUE(WaitUntil([&] {
        return Tray().BalloonTitle() == QStringLiteral("from the worker");
    })) << Tray().BalloonTitle().toStdString();
    EXPECT_EQ(Tray().BalloonHint(), QStringLiteral("level 4"));
    EXPECT_EQ(Tray().BalloonFlags(), BalloonFlags::bfWarning);
    ASSERT_TRUE(WaitUntil([&] { return BalloonTexts().contains(QStringLiteral("level 4")); }));
    ASSERT_TRUE(ClickTheBalloon());
    EXPECT_TRUE(NotesBecome({"warning:click", "warning:close"}));
}

} // namespace
