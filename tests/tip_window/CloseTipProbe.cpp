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
//
// Once the window is shown, a release on the close button that leaves the process running
// prints "release handled" and starts the count-down.
#include "controls/TGraphicBtn.h"
#include "tip_window/VezezShowCloseTipForm.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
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
    } else {
        return 2;
    }
    application.exec();
    return 1;
}
