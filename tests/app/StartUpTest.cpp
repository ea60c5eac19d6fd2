#include "app/StartUp.h"

#include "game_window/VezezGameForm.h"
#include "launcher/LaunchRules.h"
#include "launcher/VezezEnterForm.h"
#include "platform/browser/EngineEnvironment.h"
#include "platform/browser/TWebBrowser.h"
#include "state/ProcessState.h"
#include "support/CaseName.h"
#include "tip_window/VezezShowCloseTipForm.h"
#include "window_common/YesNoBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <stdexcept>
#include <unistd.h>

namespace {

struct SeenBox
{
    bool shown = false;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
};

// Waits for the error box, notes what it shows and answers it.
void AnswerErrorBox(SeenBox& seen)
{
    auto poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [&seen, poll] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = {true, box->windowTitle(), box->text(), box->icon(),
                static_cast<int>(box->buttons().size())};
        poll->stop();
        box->button(QMessageBox::Ok)->click();
    });
    poll->start(20);
}

int argc = 1;
// The window's caption as the X server holds it for taskbars, in xprop's words.
QString CaptionOnTheTaskbar(const QWidget& window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window.winId()),
                                          QStringLiteral("_NET_WM_NAME")});
    xprop.waitForFinished();
    return QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
}

char arg0[] = "korvalin";
char* argv[] = {arg0, nullptr};

TEST(StartUp, ErrorWhileCreatingTheGameWindowIsShownAndEndsWithZero)
{
    SeenBox seen;
    bool tipCreated = false;
    auto factories = DefaultFormFactories();
    factories.createGameWindow = [&](desktop::DesktopServices&) {
        AnswerErrorBox(seen);
        throw std::runtime_error("The game window could not be created");
    };
    factories.createTipWindow = [&](desktop::DesktopServices&) { tipCreated = true; };

    EXPECT_EQ(RunApplication(argc, argv, factories), 0);
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.text, "The game window could not be created.");
    EXPECT_EQ(seen.title, "startup_test"); // the title follows the executable's name
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_FALSE(tipCreated);
}

TEST(StartUp, ErrorOfAnotherKindShowsAnEmptyMessage)
{
    SeenBox seen;
    auto factories = DefaultFormFactories();
    factories.createTipWindow = [&](desktop::DesktopServices&) {
        AnswerErrorBox(seen);
        throw 42;
    };
    EXPECT_EQ(RunApplication(argc, argv, factories), 0);
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.text, "");
}

TEST(StartUp, CreatesTheWindowsInOrderWithOnlyTheLauncherShownAndEndsWithZero)
{
    auto factories = DefaultFormFactories();
    std::vector<std::string> order;
    bool onlyLauncherVisible = false;
    QString launcherCaption;
    auto launcher = factories.createLauncher;
    factories.createLauncher = [&, launcher](desktop::DesktopServices& services) {
        launcher(services);
        order.push_back("launcher");
        EXPECT_EQ(JumpId, 7);
        EXPECT_EQ(Form2, nullptr);
    };
    auto game = factories.createGameWindow;
    factories.createGameWindow = [&, game](desktop::DesktopServices& services) {
        game(services);
        order.push_back("game");
    };
    auto tip = factories.createTipWindow;
    factories.createTipWindow = [&, tip](desktop::DesktopServices& services) {
        tip(services);
        order.push_back("tip");
        QTimer::singleShot(0, [&] {
            onlyLauncherVisible = Form1->isVisible() && !Form2->isVisible() &&
                                  !Form3->isVisible() && Form1->parentWidget() == nullptr;
            launcherCaption = CaptionOnTheTaskbar(*Form1);
            Form1->close();
        });
    };
    EXPECT_EQ(RunApplication(argc, argv, factories), 0);
    EXPECT_EQ(order, (std::vector<std::string>{"launcher", "game", "tip"}));
    EXPECT_TRUE(onlyLauncherVisible);
    // The caption on the taskbar is the window's own, with nothing appended.
    EXPECT_EQ(launcherCaption, QStringLiteral("_NET_WM_NAME(UTF8_STRING) = \"Korvalin\""));
    EXPECT_EQ(Form1, nullptr) << "the windows are released when the loop ends";
}

// The game and close-tip windows are made once the launcher is on the screen and its page has
// finished loading a page that is not the blank one, so that their making does not hold up the
// portal's first frames.
TEST(StartUp, TheHiddenWindowsAreMadeOnceTheLauncherHasLoadedAPage)
{
    auto factories = DefaultFormFactories();
    QStringList completed;
    bool launcherShown = false;
    QStringList completedBeforeTheGameWindow;
    std::vector<std::string> order;
    auto launcher = factories.createLauncher;
    factories.createLauncher = [&, launcher](desktop::DesktopServices& services) {
        launcher(services);
        order.push_back("launcher");
        QObject::connect(Form1->WebBrowser1, &TWebBrowser::DocumentComplete,
                         [&](const QString& address) { completed.push_back(address); });
    };
    auto game = factories.createGameWindow;
    factories.createGameWindow = [&, game](desktop::DesktopServices& services) {
        launcherShown = Form1->isVisible();
        completedBeforeTheGameWindow = completed;
        game(services);
        order.push_back("game");
    };
    auto tip = factories.createTipWindow;
    factories.createTipWindow = [&, tip](desktop::DesktopServices& services) {
        tip(services);
        order.push_back("tip");
        QTimer::singleShot(0, [] { Form1->close(); });
    };
    EXPECT_EQ(RunApplication(argc, argv, factories), 0);
    EXPECT_EQ(order, (std::vector<std::string>{"launcher", "game", "tip"}));
    EXPECT_TRUE(launcherShown);
    EXPECT_TRUE(std::any_of(
        completedBeforeTheGameWindow.begin(), completedBeforeTheGameWindow.end(),
        [](const QString& address) { return address != QStringLiteral("about:blank"); }))
        << completedBeforeTheGameWindow.join(QLatin1Char(' ')).toStdString();
}

// A game start that comes before the launcher has shown a page makes the hidden windows then, and
// the game window opens the game.
TEST(StartUp, AGameStartBeforeThePortalShowsFindsTheGameWindow)
{
    auto factories = DefaultFormFactories();
    bool gameShown = false, launcherHidden = false;
    QStringList arrivedBeforeTheGameWindow;
    QStringList arrived;
    auto launcher = factories.createLauncher;
    factories.createLauncher = [&, launcher](desktop::DesktopServices& services) {
        launcher(services);
        QObject::connect(Form1->WebBrowser1, &TWebBrowser::NavigateComplete2,
                         [&](const QString& address) { arrived.push_back(address); });
        // Held until the blank page has arrived, and then the first page after it.
        Form1->WebBrowser1->Navigate(
            QString::fromLatin1(launch::kLaunchPrefix.data(), launch::kLaunchPrefix.size()) +
            QStringLiteral("http://127.0.0.1:%1/game/index.html").arg(KORVALIN_DEMO_PORT));
    };
    auto game = factories.createGameWindow;
    factories.createGameWindow = [&, game](desktop::DesktopServices& services) {
        arrivedBeforeTheGameWindow = arrived;
        game(services);
    };
    auto tip = factories.createTipWindow;
    factories.createTipWindow = [&, tip](desktop::DesktopServices& services) {
        tip(services);
        // Once the game start that made the windows has gone on.
        QTimer::singleShot(0, [&] {
            gameShown = Form2->isVisible();
            launcherHidden = !Form1->isVisible();
            QCoreApplication::quit();
        });
    };
    EXPECT_EQ(RunApplication(argc, argv, factories), 0);
    EXPECT_TRUE(gameShown);
    EXPECT_TRUE(launcherHidden);
    // Made for the game start: no page but the blank one had arrived.
    EXPECT_EQ(arrivedBeforeTheGameWindow, QStringList{QStringLiteral("about:blank")});
}

// The program takes no arguments: Qt's options on the command line change nothing, and the
// application object sees the program's name alone.
TEST(StartUp, CommandLineOptionsAreNotHonoured)
{
    char options[][20] = {"-qwindowtitle", "Hacked", "-platform", "offscreen", "--single-process"};
    char* withOptions[] = {arg0,       options[0], options[1], options[2],
                           options[3], options[4], nullptr};
    int count = 6;
    auto factories = DefaultFormFactories();
    QStringList arguments;
    QString platform, launcherCaption;
    auto tip = factories.createTipWindow;
    factories.createTipWindow = [&, tip](desktop::DesktopServices& services) {
        tip(services);
        QTimer::singleShot(0, [&] {
            arguments = QCoreApplication::arguments();
            platform = QGuiApplication::platformName();
            launcherCaption = CaptionOnTheTaskbar(*Form1);
            Form1->close();
        });
    };
    EXPECT_EQ(RunApplication(count, withOptions, factories), 0);
    EXPECT_EQ(arguments, QStringList{QStringLiteral("korvalin")});
    EXPECT_EQ(platform, QStringLiteral("xcb"));
    EXPECT_EQ(launcherCaption, QStringLiteral("_NET_WM_NAME(UTF8_STRING) = \"Korvalin\""));
}

struct LanguageCase
{
    const char* name;
    const char* lang;
    const char* yes;
    const char* no;

    friend void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name; }
};

// The engine starts once per process: each case is a test, and ctest runs each in a process of
// its own.
class QtTextsTest : public testing::TestWithParam<LanguageCase>
{
};

// The boxes' buttons speak the system's language through Qt's own translations.
TEST_P(QtTextsTest, FollowTheSystemLanguage)
{
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qunsetenv("LANGUAGE");
    qputenv("LANG", GetParam().lang);
    QString yes, no;
    auto factories = DefaultFormFactories();
    auto tip = factories.createTipWindow;
    factories.createTipWindow = [&, tip](desktop::DesktopServices& services) {
        tip(services);
        QTimer::singleShot(0, [&] {
            const auto box = NewYesNoBox(Form1, QStringLiteral("确认"), QStringLiteral("?"));
            yes = box->button(QMessageBox::Yes)->text();
            no = box->button(QMessageBox::No)->text();
            Form1->close();
        });
    };
    EXPECT_EQ(RunApplication(argc, argv, factories), 0);
    // Shortcut marks aside: "&Yes", "是(&Y)".
    EXPECT_EQ(yes.remove(QStringLiteral("(&Y)")), QString::fromUtf8(GetParam().yes));
    EXPECT_EQ(no.remove(QStringLiteral("(&N)")), QString::fromUtf8(GetParam().no));
}

const LanguageCase kLanguageCases[] = {
    {"Chinese", "zh_CN.UTF-8", "是", "否"},
    {"English", "en_US.UTF-8", "&Yes", "&No"},
    {"Untranslated", "tlh_XX.UTF-8", "&Yes", "&No"},
};

INSTANTIATE_TEST_SUITE_P(Languages, QtTextsTest, testing::ValuesIn(kLanguageCases), CaseName());

struct NoDisplayCase
{
    const char* name;
    const char* display; // nullptr: not set
    const char* line;
};

// Without a display the real program says so in one line and ends with status 1, not with
// Qt's abort and a core dump.
TEST(StartUp, NoDisplayEndsWithOneLineAndStatusOne)
{
    const NoDisplayCase cases[] = {
        {"Unset", nullptr,
         "korvalin: no display to open: DISPLAY is not set; start it in a "
         "desktop session\n"},
        {"Unreachable", ":77",
         "korvalin: cannot open the display :77; start it in a desktop "
         "session\n"},
    };
    for (const NoDisplayCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        if (c.display)
            environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(c.display));
        environment.insert(QStringLiteral("HOME"), home.path());
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(KORVALIN_BINARY_DIR "/bin/korvalin"), {});
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 1);
        EXPECT_EQ(QString::fromLocal8Bit(program.readAllStandardError()),
                  QString::fromLatin1(c.line));
        EXPECT_EQ(program.readAllStandardOutput(), QByteArray());
    }
}

// As root without Qt's sandbox switch the real program refuses in one line, with status 1,
// before it opens the display (an unreachable one would give the no-display line instead) and
// before the engine starts (which would say more).
TEST(StartUp, AsRootWithoutTheSandboxSwitchEndsWithOneLineAndStatusOne)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    for (const char* display : {":77", ""}) {
        SCOPED_TRACE(display);
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
        if (*display)
            environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
        environment.insert(QStringLiteral("HOME"), home.path());
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(KORVALIN_BINARY_DIR "/bin/korvalin"), {});
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 1);
        EXPECT_EQ(program.readAllStandardError().toStdString(),
                  browser::RootRefusedLine("korvalin") + "\n");
        EXPECT_EQ(program.readAllStandardOutput(), QByteArray());
        EXPECT_TRUE(QDir(home.path()).isEmpty()) << "the program wrote into its home";
    }
}

TEST(StartUp, ApplicationTitleFollowsTheExecutableName)
{
    EXPECT_EQ(ApplicationTitleFor("korvalin"), "korvalin");
    EXPECT_EQ(ApplicationTitleFor("KORVALIN.EXE"), "Korvalin");
    EXPECT_EQ(ApplicationTitleFor("Game.Client.exe"), "Game");
    EXPECT_EQ(ApplicationTitleFor(""), "");
}

TEST(StartUp, ErrorBoxTextEndsInAFullStop)
{
    EXPECT_EQ(ErrorBoxText("broken"), "broken.");
    EXPECT_EQ(ErrorBoxText("broken."), "broken.");
    EXPECT_EQ(ErrorBoxText("broken!"), "broken!"); // '!' is below '.'
    EXPECT_EQ(ErrorBoxText("a/"), "a/.");
    EXPECT_EQ(ErrorBoxText(""), "");
}

} // namespace
