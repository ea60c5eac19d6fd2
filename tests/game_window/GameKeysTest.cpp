#include "GameWindowFixture.h"
#include "controls/TGraphicBtn.h"
#include "game_window/TTrayIcon.h"
#include "platform/browser/TWebBrowser.h"

#include <QMenu>
#include <QWindow>

namespace {

class GameKeys : public GameWindowTest
{
protected:
    void SetUp() override
    {
        GameWindowTest::SetUp();
        ServeRecordingPage("/game.html");
        m_game = At(QStringLiteral("/game.html?server=1"));
        ASSERT_TRUE(StartAndWait(m_game));
        ASSERT_TRUE(FocusPage());
    }

    static void Key(const QString& keys) { Xdo({QStringLiteral("key"), keys}); }

    QStringList SeenKeys() { return Evaluate(QStringLiteral("seen.keys")).toStringList(); }

    // Waits until the page has seen the keys, in this order, since it loaded.
    ::testing::AssertionResult PageSaw(const QStringList& keys)
    {
        if (WaitUntil([&] { return SeenKeys() == keys; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the page saw " << ::testing::PrintToString(SeenKeys());
    }

    static void ClickAt(QPoint point, int button = 1, int repeat = 1)
    {
        Xdo({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
             QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(repeat),
             QString::number(button)});
    }

    // The icon's window in the tray, where Qt draws the icon for the X tray.
    static QWidget* TrayIconWindow()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qstrcmp(widget->metaObject()->className(), "QSystemTrayIconSys") == 0)
                return widget;
        return nullptr;
    }

    static void ClickTrayIcon(const QWidget& icon, int repeat)
    {
        Xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(icon.winId()),
             QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("click"),
             QStringLiteral("--repeat"), QString::number(repeat), QStringLiteral("1")});
    }

    QString m_game;
};

TEST_F(GameKeys, EveryKeyPressReachesThePageOnce)
{
    Key(QStringLiteral("Return"));
    Key(QStringLiteral("Escape"));
    Key(QStringLiteral("Left"));
    Key(QStringLiteral("Right"));
    Key(QStringLiteral("Up"));
    Key(QStringLiteral("Down"));
    Key(QStringLiteral("BackSpace"));
    Key(QStringLiteral("space"));
    Key(QStringLiteral("a"));
    EXPECT_TRUE(PageSaw({"Enter", "Escape", "ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown",
                         "Backspace", " ", "a"}));
    EXPECT_EQ(m_window->WebBrowser1->LocationURL(), m_game);
}

TEST_F(GameKeys, CtrlNOpensNothing)
{
    const int windows = QGuiApplication::topLevelWindows().size();
    Key(QStringLiteral("ctrl+n"));
    Key(QStringLiteral("b"));
    // The key press reaches the page before the filter reports it handled.
    EXPECT_TRUE(PageSaw({"Control+Control", "Control+n", "b"}));
    EXPECT_EQ(QGuiApplication::topLevelWindows().size(), windows);
    EXPECT_EQ(m_window->WebBrowser1->LocationURL(), m_game);
    EXPECT_EQ(m_http->Count("/game.html"), 1);
}

TEST_F(GameKeys, F5ReloadsTheGamePageOnce)
{
    Key(QStringLiteral("F5"));
    EXPECT_TRUE(WaitUntil([&] { return Completed(m_game) == 2; }));
    EXPECT_EQ(m_http->Count("/game.html"), 2);
    ASSERT_TRUE(FocusPage());
    Key(QStringLiteral("F5"));
    EXPECT_TRUE(WaitUntil([&] { return Completed(m_game) == 3; }));
    EXPECT_EQ(m_http->Count("/game.html"), 3);
}

TEST_F(GameKeys, F5LeavesAnAddressWithTheBlankPageInItButTheButtonReloads)
{
    const QString address = At(QStringLiteral("/game.html?back=about:blank"));
    ASSERT_TRUE(StartAndWait(address));
    ASSERT_TRUE(FocusPage());
    // The filter hands F5 to the page only while the browser is not busy, and the page's report
    // of its document can come before the end of its load.
    ASSERT_TRUE(WaitUntil([&] { return !m_window->WebBrowser1->Busy(); }));
    // A key of no meaning first, to know that keys reach the page of the new start; F5 after
    // it then shows the filter's decision alone.
    Key(QStringLiteral("a"));
    ASSERT_TRUE(PageSaw({"a"}));
    Key(QStringLiteral("F5"));
    // The page sees the key after the filter let the reload be.
    ASSERT_TRUE(PageSaw({"a", "F5"}));
    EXPECT_FALSE(m_window->WebBrowser1->Busy());
    const QPoint button = ScreenPoint(*m_window->GraphicButton5, {40, 10});
    ClickAt(button);
    EXPECT_TRUE(WaitUntil([&] { return Completed(address) == 2; }));
    EXPECT_EQ(m_http->Count("/game.html"), 3) << "the first game, its second start, one reload";
}

TEST_F(GameKeys, F5AndTheButtonLeaveAPageThatIsNoWebPage)
{
    // The game page tries a document of its own making at top level, which is refused, then
    // goes on to a launch document, the one kind of page besides the web's it can go to.
    Evaluate(QStringLiteral("location.href = URL.createObjectURL(new Blob("
                            "['<title>made</title>made'], {type: 'text/html'})); 0"));
    ASSERT_TRUE(WaitUntil([&] {
        return DebugLines()
            .join(QLatin1Char('\n'))
            .contains(QStringLiteral("Navigation refused：blob:"));
    })) << DebugLines().join(", ").toStdString();
    const QString made = QStringLiteral("client://loadgame|made");
    Evaluate(QStringLiteral("location.href = '%1'; 0").arg(made));
    ASSERT_TRUE(WaitUntil([&] { return Completed(made) == 1; }));
    ASSERT_EQ(m_window->WebBrowser1->LocationURL(), made);
    ASSERT_TRUE(FocusPage());
    const QString refused = QStringLiteral("Navigation refused：") + made;
    Key(QStringLiteral("F5"));
    ASSERT_TRUE(WaitUntil([&] { return DebugLines().count(refused) == 1; }))
        << DebugLines().join(", ").toStdString();
    ClickAt(ScreenPoint(*m_window->GraphicButton5, {40, 10}));
    // The same refusal within a second is counted and written once its second has passed.
    ASSERT_TRUE(WaitUntil([&] {
        return DebugLines().count(refused) == 2 ||
               DebugLines().contains(refused + QStringLiteral(" (1 more within 1 s)"));
    })) << DebugLines().join(", ").toStdString();
    EXPECT_FALSE(m_window->WebBrowser1->Busy());
    EXPECT_EQ(Completed(made), 1);
    EXPECT_EQ(m_window->WebBrowser1->LocationURL(), made);
}

TEST_F(GameKeys, F9HidesWithTheBalloonAndTheTrayIconsDoubleClickBringsItBack)
{
    ASSERT_TRUE(BalloonTexts().isEmpty());
    Key(QStringLiteral("F9"));
    ASSERT_TRUE(WaitUntil([&] { return !m_window->isVisible(); }));
    EXPECT_TRUE(WaitUntil([] {
        return BalloonTexts() == QStringList({QStringLiteral("游戏已经最小化"),
                                              QStringLiteral("恢复请双击右下角游戏图标。")});
    })) << ::testing::PrintToString(BalloonTexts());
    EXPECT_EQ(m_window->TrayIcon1->BalloonFlags(), localserver::BalloonFlags::bfNone);

    QWidget* icon = TrayIconWindow();
    ASSERT_NE(icon, nullptr) << "the tray icon has no window of its own";
    ClickTrayIcon(*icon, 2);
    EXPECT_TRUE(WaitUntil([&] { return m_window->isVisible(); }));
    EXPECT_FALSE(m_window->isMaximized());
    // The balloon goes with the game's return; it would stand for its 10 s over the window.
    EXPECT_TRUE(BalloonTexts().isEmpty()) << ::testing::PrintToString(BalloonTexts());

    // Once more with the hide button.
    ASSERT_TRUE(FocusPage());
    ClickAt(ScreenPoint(*m_window->GraphicButton4, {38, 10}));
    EXPECT_TRUE(WaitUntil([&] { return !m_window->isVisible(); }));
}

// A single click is what a player tries first, and all that a StatusNotifier host passes on.
TEST_F(GameKeys, ASingleClickOnTheTrayIconBringsTheHiddenGameBack)
{
    Key(QStringLiteral("F9"));
    ASSERT_TRUE(WaitUntil([&] { return !m_window->isVisible(); }));
    QWidget* icon = TrayIconWindow();
    ASSERT_NE(icon, nullptr) << "the tray icon has no window of its own";
    ClickTrayIcon(*icon, 1);
    EXPECT_TRUE(WaitUntil([&] { return m_window->isVisible(); }));
    EXPECT_FALSE(m_window->isMinimized());
    // The keys go to the game again.
    EXPECT_TRUE(FocusPage());
}

TEST_F(GameKeys, RightButtonsAndTheContextMenuOverThePageAreSwallowed)
{
    const QPoint page = ScreenPoint(*m_window->WebBrowser1, {300, 300});
    ClickAt(page, 3);
    ClickAt(page, 3, 2);
    ClickAt(page, 1);
    ASSERT_TRUE(WaitUntil([&] {
        return Evaluate(QStringLiteral("seen.buttons")).toList() == QVariantList{0};
    })) << ::testing::PrintToString(Evaluate(QStringLiteral("JSON.stringify(seen)")).toString());
    EXPECT_EQ(Evaluate(QStringLiteral("seen.menus")).toInt(), 0);
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QMenu*>(widget) && widget->isVisible()) << "a menu opened";
}

} // namespace
