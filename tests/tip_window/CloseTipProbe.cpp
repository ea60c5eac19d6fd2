// Runs the real close-tip window in a process of its own, so that tests can watch how it ends
// the process. Its count-down runs at a 10 ms interval; every number it shows is printed as
// "label N", the one laid out first. Exit code 1 means the window let the process go on where
// it should have ended it.
//
//   close_tip_probe countdown         the count-down alone, the window never shown
//   close_tip_probe click             shown; a left click on the close button
//   close_tip_probe release-outside   shown; a left press on the close button, released outside
//                                     its picture
//   close_tip_probe show L T R B      placed at L, T with the arrow for FitsRight R and
//                                     FitsBelow B (0 or 1), shown; prints "shown WINDOW-ID"
//   close_tip_probe exit NAME         placed and arranged by the game window's exit sequence,
//                                     over this session's desktop services, for the desktop
//                                     icon labelled NAME, and shown; prints
//                                     "shown WINDOW-ID R B" with the arrow it chose
//
// Once the window is shown, a release on the close button that leaves the process running
// prints "release handled" and starts the count-down.
#include "controls/TGraphicBtn.h"
#include "game_window/ExitSequence.h"
#include "platform/desktop/DesktopServices.h"
#include "tip_window/VezezShowCloseTipForm.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Print(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

void StartCountdown(TForm3& tip)
{
    Print(QStringLiteral("label ") + tip.Label2->text());
    QObject::connect(tip.Timer1, &QTimer::timeout, &tip,
                     [&tip] { Print(QStringLiteral("label ") + tip.Label2->text()); });
    tip.Timer1->setInterval(10);
    tip.EnableTimer1();
}

// Reports a release once the button has handled it: had it clicked, the process would have
// ended before this runs.
class ReleaseWatch : public QObject
{
public:
    explicit ReleaseWatch(TForm3& tip) : m_tip(tip)
    {
        tip.GraphicButton1->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease && !m_reported) {
            m_reported = true;
            QTimer::singleShot(0, &m_tip, [this] {
                Print(QStringLiteral("release handled"));
                StartCountdown(m_tip);
            });
        }
        return false;
    }

private:
    TForm3& m_tip;
    bool m_reported = false;
};

bool Show(TForm3& tip)
{
    tip.show();
    return QTest::qWaitForWindowExposed(&tip);
}

// The game window's side of the exit sequence: the quit is confirmed, and the tip is shown as
// soon as the sequence starts the game window's timer.
class ConfirmedQuit : public exit_sequence::GameWindowSteps
{
public:
    explicit ConfirmedQuit(TForm3& tip) : m_tip(tip) {}

    bool AskYesNo(std::u16string_view, std::u16string_view) override { return true; }
    void StopBrowser() override {}
    void CloseWindow() override {}
    void NavigateBlank() override {}
    void HideTrayIcon() override {}
    void StopLocalServer() override {}
    void EnableTimer1() override
    {
        if (!Show(m_tip))
            std::exit(2);
        const bool fitsRight = !m_tip.Image2->isHidden() || !m_tip.Image5->isHidden();
        const bool fitsBelow = !m_tip.Image2->isHidden() || !m_tip.Image3->isHidden();
        Print(QStringLiteral("shown %1 %2 %3")
                  .arg(m_tip.winId())
                  .arg(int{fitsRight})
                  .arg(int{fitsBelow}));
    }
    void EndProcess() override
    {
        Print(QStringLiteral("failure path"));
        std::exit(1);
    }

private:
    TForm3& m_tip;
};

void RunExit(TForm3& tip, const QString& name)
{
    ConfirmedQuit window(tip);
    const auto services = desktop::CreateDesktopServices(u"");
    const std::u16string shortcutName = name.toStdU16String();
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    std::int32_t tipDelayTicks = 0;
    exit_sequence::RunExitSequence(window, tip, *services,
                                   {shortcutName,
                                    work.width(),
                                    work.height(),
                                    tipDelayTicks,
                                    {work.x(), work.y(), work.width(), work.height()}});
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc < 2)
        return 2;
    const std::string mode = argv[1];
    TForm3 tip;
    ReleaseWatch watch(tip);
    const QPoint onPicture(17, 17);

    if (mode == "countdown") {
        StartCountdown(tip);
    } else if (mode == "click") {
        if (!Show(tip))
            return 2;
        QTest::mouseClick(tip.GraphicButton1, Qt::LeftButton, {}, onPicture);
        Print(QStringLiteral("survived"));
        return 1;
    } else if (mode == "release-outside") {
        if (!Show(tip))
            return 2;
        QTest::mousePress(tip.GraphicButton1, Qt::LeftButton, {}, onPicture);
        QTest::mouseRelease(tip.GraphicButton1, Qt::LeftButton, {}, QPoint(60, 10));
    } else if (mode == "show" && argc == 6) {
        tip.SetLeft(std::atoi(argv[2]));
        tip.SetTop(std::atoi(argv[3]));
        tip.ChooseTipArrow(std::strcmp(argv[4], "1") == 0, std::strcmp(argv[5], "1") == 0);
        if (!Show(tip))
            return 2;
        Print(QStringLiteral("shown %1").arg(tip.winId()));
    } else if (mode == "exit" && argc == 3) {
        RunExit(tip, QString::fromUtf8(argv[2]));
    } else {
        return 2;
    }
    application.exec();
    return 1;
}
