#include "GameWindowFixture.h"
#include "controls/TGraphicBtn.h"
#include "platform/browser/TWebBrowser.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <functional>
#include <vector>

namespace {

QColor ScreenPixel(QPoint global)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, global.x(), global.y(), 1, 1)
        .toImage()
        .pixelColor(0, 0);
}

// The page's alert box that waits for the player, if one does.
QMessageBox* OpenAlert()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible() && box->windowTitle() == QStringLiteral("提示"))
            return box;
    }
    return nullptr;
}

// xdotool, not waited for: the page's box keeps its own event loop going meanwhile.
void XdoLater(const QStringList& arguments)
{
    QProcess::startDetached(QStringLiteral("xdotool"), arguments);
}

// Until the game page's first document has painted, the browser shows the window's black, never
// a white frame.
TEST_F(GameWindowTest, TheFirstFrameIsTheWindowsColour)
{
    ServeRecordingPage("/game.html");
    m_http->Hold("/game.html");
    m_window->show();
    m_window->StartGame(At(QStringLiteral("/game.html")));
    const QPoint middle =
        ScreenPoint(*m_window->WebBrowser1, m_window->WebBrowser1->rect().center());
    QList<QColor> seen;
    ASSERT_TRUE(WaitUntil([&] {
        seen << ScreenPixel(middle);
        return m_http->Count("/game.html") == 1 && seen.last() == QColor(Qt::black) &&
               seen.size() > 20;
    }));
    for (const QColor& colour : seen)
        EXPECT_NE(colour, QColor(Qt::white)) << seen.indexOf(colour);
    m_http->Release("/game.html");
}

// A page that shows an alert every 50 ms: while one waits, the title bar's buttons, F5, F9 and
// the cross work; after a few in a row the page's alerts are no longer shown.
TEST_F(GameWindowTest, AnAlertLoopBlocksNoControlAndIsSilencedAfterAFew)
{
    Serve("/alerts.html", QStringLiteral("<title>Alerts</title>"),
          QStringLiteral("<script>window.calls = 0; addEventListener('load', () => "
                         "setInterval(() => { calls++; alert('第' + calls + '次'); }, 50));"
                         "</script>"));
    const QString address = At(QStringLiteral("/alerts.html"));
    const auto requests = [&] { return m_http->Count("/alerts.html"); };
    // Where the buttons are once the game has placed the window.
    const auto refresh = [&] { return ScreenPoint(*m_window->GraphicButton5, {40, 10}); };
    const auto cross = [&] { return ScreenPoint(*m_window->GraphicButton1, {16, 13}); };
    const auto click = [](QPoint at) {
        XdoLater({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                  QStringLiteral("click"), QStringLiteral("1")});
    };

    // Each step acts once an alert waits and is done when its effect is seen; the steps run from
    // a timer, since the page's box runs the event loop that the test's own waits would need.
    bool quitAsked = false;
    struct Step
    {
        std::function<void()> act;
        std::function<bool()> done;
    };
    // The page's requests when the step first acted: a reload is seen as one more.
    int requestsBefore = 0;
    const std::vector<Step> steps = {
        {[&] { click(refresh()); }, [&] { return requests() > requestsBefore; }},
        {[&] {
             XdoLater({QStringLiteral("key"), QStringLiteral("F5")});
         },
         [&] { return requests() > requestsBefore; }},
        {[&] {
             XdoLater({QStringLiteral("key"), QStringLiteral("F9")});
         },
         [&] { return !m_window->isVisible(); }},
        {[&] { m_window->RestoreFromTray(); }, [&] { return m_window->isVisible(); }},
        {[&] { click(cross()); }, [&] { return quitAsked; }},
    };
    std::size_t step = 0;
    bool acted = false;
    // What each step did, for the failure message: how often it acted, which window was active
    // at its last act, the alerts the page showed meanwhile (their text is the page's count), the
    // page's requests and the documents completed.
    struct StepLog
    {
        int acts = 0;
        QString activeAtLastAct;
        QStringList alerts;
        int requestsAtFirstAct = -1;
        int completedAtFirstAct = -1;
        qint64 doneAtMs = -1;
    };
    std::vector<StepLog> logs(steps.size());
    QMessageBox* lastAlert = nullptr;
    QElapsedTimer sinceStart;
    // A click or key sent while the window manager still places or focuses a window can miss;
    // a step whose effect has not come within a few seconds acts again.
    QElapsedTimer sinceActed;
    int shownAfterTheSteps = 0;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (auto* quit = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            quitAsked = true;
            quit->button(QMessageBox::No)->click();
            return;
        }
        QMessageBox* alert = OpenAlert();
        if (step < steps.size()) {
            StepLog& log = logs[step];
            if (alert && alert != lastAlert)
                log.alerts << alert->text();
            lastAlert = alert;
            if (acted && steps[step].done()) {
                log.doneAtMs = sinceStart.elapsed();
                ++step;
                acted = false;
            } else if (alert && (!acted || sinceActed.elapsed() > 5000)) {
                if (!acted) {
                    requestsBefore = requests();
                    log.requestsAtFirstAct = requestsBefore;
                    log.completedAtFirstAct = Completed(address);
                }
                ++log.acts;
                log.activeAtLastAct = QApplication::activeWindow()
                                          ? QApplication::activeWindow()->windowTitle()
                                          : QStringLiteral("none");
                acted = true;
                sinceActed.start();
                steps[step].act();
            }
            return;
        }
        // The steps are done: the player now closes each alert as it comes.
        if (alert) {
            ++shownAfterTheSteps;
            alert->button(QMessageBox::Ok)->click();
        }
    });
    sinceStart.start();
    driver.start(20);
    m_window->show();
    m_window->StartGame(address);
    const auto report = [&] {
        QStringList lines;
        for (std::size_t i = 0; i < logs.size(); ++i) {
            const StepLog& log = logs[i];
            lines << QStringLiteral(
                         "step %1: acted %2 times, the active window at the last act: %3, "
                         "alerts seen: %4; requests at the first act %5, documents "
                         "completed %6; done after %7 ms")
                         .arg(i)
                         .arg(log.acts)
                         .arg(log.activeAtLastAct)
                         .arg(log.alerts.isEmpty() ? QStringLiteral("none")
                                                   : log.alerts.join(QLatin1Char(' ')))
                         .arg(log.requestsAtFirstAct)
                         .arg(log.completedAtFirstAct)
                         .arg(log.doneAtMs);
        }
        lines << QStringLiteral("now: requests %1, documents completed %2, an alert open: %3, "
                                "shown %4")
                     .arg(requests())
                     .arg(Completed(address))
                     .arg(OpenAlert() ? QStringLiteral("yes") : QStringLiteral("no"))
                     .arg(m_window->WebBrowser1->LocationURL());
        return lines.join(QLatin1Char('\n')).toStdString();
    };
    ASSERT_TRUE(WaitUntil([&] { return step == steps.size(); }, 90000))
        << "stopped at " << step << "\n"
        << report();
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_FALSE(m_window->Timer1->isActive()) << "the quit was answered No";
    // Alerts keep coming but none is shown.
    ASSERT_TRUE(WaitUntil([&] { return Evaluate(QStringLiteral("calls")).toInt() > 40; }, 60000));
    EXPECT_EQ(OpenAlert(), nullptr);
    EXPECT_LE(shownAfterTheSteps, 3) << report();
    EXPECT_GE(shownAfterTheSteps, 2) << report();
    EXPECT_EQ(m_window->WebBrowser1->LocationURL(), address);
    // The reloads came through: the page's alerts held none of them up.
    EXPECT_GE(Completed(address), 2) << report();
}

} // namespace
