#include "assets/AssetNames.h"
#include "controls/TGraphicBtn.h"
#include "support/CaseName.h"
#include "support/QtTestSupport.h"
#include "tip_window/VezezShowCloseTipForm.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

namespace {

const auto* const kQtApplication =
    testing::AddGlobalTestEnvironment(new QtApplicationEnvironment<QApplication>("close_tip_test"));

class CloseTipWindow : public testing::Test
{
protected:
    // The count-down is the process's; every test starts from its first value.
    void SetUp() override { CloseCountdown = 7; }

    std::vector<QLabel*> Arrows() const
    {
        return {m_tip.Image2, m_tip.Image3, m_tip.Image4, m_tip.Image5};
    }

    // The window as its pictures and text compose it, over nothing. Rendering leaves out what
    // the mask does, so the mask is set aside meanwhile.
    QImage Composed()
    {
        const QRegion mask = m_tip.mask();
        m_tip.clearMask();
        QImage image(m_tip.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        m_tip.render(&image, {}, {}, QWidget::DrawChildren);
        m_tip.setMask(mask);
        return image;
    }

    // How many of the arrow's visible pixels lie inside the window's mask, and how many do not.
    // Pixels the banner or the close button may cover in either of its places are left out.
    std::pair<int, int> MaskedArrowPixels(const QLabel* arrow) const
    {
        const QImage picture = arrow->pixmap().toImage();
        const QRegion covered =
            QRegion(m_tip.Image1->geometry()) + QRect(20, 20, 34, 34) + QRect(290, 20, 34, 34);
        int inside = 0, outside = 0;
        for (int y = 0; y < std::min(picture.height(), arrow->height()); ++y) {
            for (int x = 0; x < std::min(picture.width(), arrow->width()); ++x) {
                const QPoint at = arrow->geometry().topLeft() + QPoint(x, y);
                if (qAlpha(picture.pixel(x, y)) < 255 || covered.contains(at))
                    continue;
                (m_tip.mask().contains(at) ? inside : outside)++;
            }
        }
        return {inside, outside};
    }

    TForm3 m_tip;
};

TEST_F(CloseTipWindow, IsCreatedAsLaidOut)
{
    EXPECT_FALSE(m_tip.isVisible());
    EXPECT_EQ(m_tip.size(), QSize(350, 133));
    EXPECT_EQ(m_tip.Width(), 350);
    EXPECT_EQ(m_tip.Height(), 133);
    EXPECT_EQ(m_tip.pos(), QPoint(0, 0));
    EXPECT_EQ(m_tip.windowTitle(), "Form3");
    EXPECT_TRUE(m_tip.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(m_tip.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(m_tip.windowType(), Qt::Tool) << "no taskbar button";
    EXPECT_TRUE(m_tip.testAttribute(Qt::WA_TranslucentBackground));

    EXPECT_EQ(m_tip.Image1->geometry(), QRect(32, 32, 281, 73));
    EXPECT_EQ(m_tip.Image2->geometry(), QRect(6, 8, 73, 57));
    EXPECT_EQ(m_tip.Image3->geometry(), QRect(293, 9, 51, 57));
    EXPECT_EQ(m_tip.Image4->geometry(), QRect(271, 78, 66, 41));
    EXPECT_EQ(m_tip.Image5->geometry(), QRect(6, 62, 73, 57));
    EXPECT_EQ(m_tip.Image1->pixmap().size(), QSize(280, 66));
    for (const QLabel* arrow : Arrows())
        EXPECT_TRUE(arrow->isVisibleTo(&m_tip)) << arrow->geometry().x();

    EXPECT_EQ(m_tip.Label1->geometry(), QRect(141, 78, 120, 16));
    EXPECT_EQ(m_tip.Label1->text(), "秒之后自动关闭。");
    EXPECT_EQ(m_tip.Label2->geometry(), QRect(128, 77, 7, 16));
    EXPECT_EQ(m_tip.Label2->text(), "5");
    for (const QLabel* label : {m_tip.Label1, m_tip.Label2}) {
        EXPECT_EQ(label->font().pixelSize(), 13);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 255, 0));
        EXPECT_FALSE(label->autoFillBackground());
    }

    EXPECT_EQ(m_tip.Panel1->geometry(), QRect(20, 20, 34, 34));
    EXPECT_EQ(m_tip.GraphicButton1->parentWidget(), m_tip.Panel1);
    EXPECT_EQ(m_tip.GraphicButton1->geometry(), QRect(0, 0, 35, 34));
    EXPECT_EQ(m_tip.GraphicButton1->SkinNormal().size(), QSize(35, 34));
    EXPECT_FALSE(m_tip.Timer1->isActive());
    EXPECT_EQ(m_tip.Timer1->interval(), 1000);
    EXPECT_EQ(CloseCountdown, 7);
}

// The rows, in window pixels, that a label's text lights in its first columns, drawn over
// nothing.
std::pair<int, int> LitRows(QLabel& label, int columns)
{
    QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    label.render(&image, {}, {}, QWidget::RenderFlags());
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < std::min(columns, image.width()); ++x)
            if (qAlpha(image.pixel(x, y)) >= 128) {
                top = top < 0 ? y : top;
                bottom = y;
            }
    return {label.y() + top, label.y() + bottom};
}

// Each digit of the count-down stands as the same digit would at the start of "秒之后自动关闭。":
// on the same baseline, at the same size.
TEST_F(CloseTipWindow, TheCountDownDigitMatchesTheTextBesideIt)
{
    const QString text = m_tip.Label1->text();
    for (const QString& digit : {QStringLiteral("7"), QStringLiteral("5"), QStringLiteral("1")}) {
        SCOPED_TRACE(digit.toStdString());
        m_tip.Label2->setText(digit);
        m_tip.Label1->setText(digit + text);
        const auto number = LitRows(*m_tip.Label2, m_tip.Label2->width());
        const auto inText =
            LitRows(*m_tip.Label1, QFontMetrics(m_tip.Label1->font()).horizontalAdvance(digit));
        EXPECT_GE(number.first, m_tip.Label2->y()) << "the digit is drawn";
        EXPECT_EQ(number, inText);
    }
    m_tip.Label1->setText(text);
}

// The banner is drawn at its own size from its control's corner, neither stretched nor centred.
TEST_F(CloseTipWindow, DrawsThePicturesAtTheirOwnSizeFromTheCorner)
{
    const QImage composed = Composed();
    const QImage banner = QImage(QString::fromLatin1(assets::tip::kBanner))
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The banner's upper part, clear of the arrows, the close button and the text.
    for (int y = 0; y < 40; ++y)
        for (int x = 40; x < 250; ++x)
            ASSERT_EQ(composed.pixel(32 + x, 32 + y), banner.pixel(x, y)) << x << ", " << y;
}

TEST_F(CloseTipWindow, IsSeeThroughExactlyWhereNothingIsDrawn)
{
    const QImage composed = Composed();
    for (int y = 0; y < composed.height(); ++y) {
        for (int x = 0; x < composed.width(); ++x) {
            if (qAlpha(composed.pixel(x, y)) == 0) {
                ASSERT_FALSE(m_tip.mask().contains(QPoint(x, y))) << x << ", " << y;
            }
        }
    }
    EXPECT_TRUE(m_tip.mask().contains(QPoint(170, 60))) << "the banner";
    EXPECT_TRUE(m_tip.mask().contains(QPoint(37, 37))) << "the close button";
    EXPECT_FALSE(m_tip.mask().contains(QPoint(200, 10)));
    EXPECT_FALSE(m_tip.mask().contains(QPoint(200, 125)));
}

struct ArrowCase
{
    const char* name;
    bool fitsRight, fitsBelow;
    int visibleArrow; // 2 to 5: Image2 to Image5
    int panel1Left;
};

void PrintTo(const ArrowCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChooseTipArrowInTheWindow : public CloseTipWindow,
                                  public testing::WithParamInterface<ArrowCase>
{
};

TEST_P(ChooseTipArrowInTheWindow, ShowsOneArrowAndMovesTheCloseButton)
{
    const auto& c = GetParam();
    m_tip.ChooseTipArrow(c.fitsRight, c.fitsBelow);
    const auto arrows = Arrows();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("Image" + std::to_string(i + 2));
        const bool visible = i + 2 == c.visibleArrow;
        EXPECT_EQ(arrows[i]->isVisibleTo(&m_tip), visible);
        // A hidden arrow is see-through too, not only undrawn.
        const auto [inside, outside] = MaskedArrowPixels(arrows[i]);
        EXPECT_GT(visible ? inside : outside, 0);
        EXPECT_EQ(visible ? outside : inside, 0);
    }
    EXPECT_EQ(m_tip.Panel1->geometry(), QRect(c.panel1Left, 20, 34, 34));
    EXPECT_TRUE(m_tip.mask().contains(QPoint(c.panel1Left + 17, 37))) << "the close button";
    EXPECT_FALSE(m_tip.isVisible());
}

const ArrowCase kArrowCases[] = {
    {"RightAndBelowPointsUpLeft", true, true, 2, 290},
    {"RightAndAbovePointsDownLeft", true, false, 5, 290},
    {"LeftAndBelowPointsUpRight", false, true, 3, 20},
    {"LeftAndAbovePointsDownRight", false, false, 4, 20},
};

INSTANTIATE_TEST_SUITE_P(Corners, ChooseTipArrowInTheWindow, testing::ValuesIn(kArrowCases),
                         CaseName());

TEST_F(CloseTipWindow, PlacedByLeftThenTop)
{
    m_tip.SetLeft(1570);
    EXPECT_EQ(m_tip.pos(), QPoint(1570, 0));
    m_tip.SetTop(-150);
    EXPECT_EQ(m_tip.pos(), QPoint(1570, -150));
    EXPECT_FALSE(m_tip.isVisible());
}

TEST_F(CloseTipWindow, EnablingTheTimerStartsTheCountdownOnce)
{
    m_tip.EnableTimer1();
    EXPECT_TRUE(m_tip.Timer1->isActive());
    EXPECT_EQ(m_tip.Timer1->interval(), 1000);
    m_tip.Timer1->stop();
}

TEST_F(CloseTipWindow, TicksShowSevenDownToOne)
{
    std::vector<QString> shown;
    for (int tick = 0; tick < 7; ++tick) {
        m_tip.Timer1Timer();
        shown.push_back(m_tip.Label2->text());
    }
    EXPECT_EQ(shown, (std::vector<QString>{"7", "6", "5", "4", "3", "2", "1"}));
    EXPECT_EQ(CloseCountdown, 0) << "the next tick ends the process";
}

// The window's ends of the process, each in a process of its own.
struct EndCase
{
    const char* name;
    const char* mode;
    QStringList printed;
};

void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

class EndOfTheProcess : public testing::TestWithParam<EndCase>
{
};

TEST_P(EndOfTheProcess, EndsWithExitCodeZero)
{
    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(KORVALIN_BINARY_DIR "/bin/close_tip_probe"),
                {QString::fromLatin1(GetParam().mode)});
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0);
    const QString printed = QString::fromUtf8(probe.readAllStandardOutput());
    EXPECT_EQ(printed.split('\n', Qt::SkipEmptyParts), GetParam().printed);
}

const QStringList kCountdown = {"label 5", "label 7", "label 6", "label 5",
                                "label 4", "label 3", "label 2", "label 1"};

const EndCase kEndCases[] = {
    // Seven numbers, then the eighth tick ends it, also when the window was never shown.
    {"CountdownRunsOut", "countdown", kCountdown},
    // A click on the close button ends it at once: nothing is printed after the click.
    {"CloseButtonClicked", "click", {}},
    // A press on the close button released outside its picture is no click; the count-down
    // still ends the process.
    {"PressReleasedOutsideTheButton", "release-outside",
     QStringList{"release handled"} + kCountdown},
};

INSTANTIATE_TEST_SUITE_P(Ends, EndOfTheProcess, testing::ValuesIn(kEndCases), CaseName());

} // namespace
