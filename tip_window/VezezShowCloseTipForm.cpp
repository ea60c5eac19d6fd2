#include "VezezShowCloseTipForm.h"

#include "assets/AssetNames.h"
#include "controls/TGraphicBtn.h"
#include "platform/desktop/WindowType.h"
#include "state/ProcessState.h"
#include "tip_window/TipArrow.h"
#include "window_common/SkinnedParts.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <cstdlib>

std::int32_t CloseCountdown = 7;

namespace {

// A picture drawn at its own size from the control's top-left corner and cut at its edges.
QLabel* Picture(QWidget* parent, const char* resource, QRect bounds)
{
    QLabel* image = NewPicture(parent, resource);
    image->setGeometry(bounds);
    return image;
}

QLabel* LimeText(QWidget* parent, const QString& caption, QRect bounds)
{
    auto* label = new QLabel(caption, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 255, 0));
    label->setPalette(palette);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(bounds);
    return label;
}

// Where the text's baseline lies below the top of its line: the ascent of the tallest font the
// line is drawn with, fallback fonts included.
int LineAscent(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return qRound(line.ascent());
}

// Puts the count-down number on the baseline of the text beside it. The Chinese text is drawn
// with a fallback font taller than the digits' own, which lowers its baseline.
void AlignNumberToText(QLabel& number, const QLabel& text)
{
    const int textBaseline = text.y() + LineAscent(text.text(), text.font());
    const int numberBaseline = number.y() + LineAscent(QStringLiteral("0123456789"), number.font());
    number.setContentsMargins(0, std::max(0, textBaseline - numberBaseline), 0, 0);
}

} // namespace

TForm3::TForm3()
{
    // A notification-type window: window managers show it where it was put, over a shown
    // desktop without leaving that mode, and taskbars leave it out. KWin centres a splash screen,
    // and a normal or a plain tool window either stays unmapped while the desktop is shown or
    // brings the other windows back with it. Without a notification kind, a splash screen.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    if (QGuiApplication::platformName() == QStringLiteral("xcb"))
        desktop::MarkAsNotification(static_cast<std::uint32_t>(winId()));
    setWindowTitle(QStringLiteral("Form3"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    setFixedSize(350, 133);
    // Shown where the exit sequence puts it, never where the window manager would.
    move(0, 0);

    Image1 = Picture(this, assets::tip::kBanner, {32, 32, 281, 73});
    Image2 = Picture(this, assets::tip::kArrowUpLeft, {6, 8, 73, 57});
    Image3 = Picture(this, assets::tip::kArrowUpRight, {293, 9, 51, 57});
    Image4 = Picture(this, assets::tip::kArrowDownRight, {271, 78, 66, 41});
    Image5 = Picture(this, assets::tip::kArrowDownLeft, {6, 62, 73, 57});
    Label1 = LimeText(this, QStringLiteral("秒之后自动关闭。"), {141, 78, 120, 16});
    Label2 = LimeText(this, QStringLiteral("5"), {128, 77, 7, 16});
    AlignNumberToText(*Label2, *Label1);

    Panel1 = new QWidget(this);
    Panel1->setGeometry(20, 20, 34, 34);
    GraphicButton1 = NewSkinnedButton(Panel1, assets::tip::kClose, {0, 0, 35, 34});
    GraphicButton1->SetOnClick([this](TGraphicButton* sender) { GraphicButton1Click(sender); });

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TForm3::Timer1Timer);

    MaskToPictures();
}

std::int32_t TForm3::Width() const
{
    return width();
}

std::int32_t TForm3::Height() const
{
    return height();
}

void TForm3::SetLeft(std::int32_t left)
{
    move(left, y());
}

void TForm3::SetTop(std::int32_t top)
{
    move(x(), top);
}

void TForm3::ChooseTipArrow(bool FitsRight, bool FitsBelow)
{
    const auto layout = tip_arrow::ChooseTipArrow(FitsRight, FitsBelow);
    Image2->setVisible(layout.image2Visible);
    Image3->setVisible(layout.image3Visible);
    Image4->setVisible(layout.image4Visible);
    Image5->setVisible(layout.image5Visible);
    Panel1->move(layout.panel1Left, Panel1->y());
    MaskToPictures();
}

void TForm3::EnableTimer1()
{
    if (!Timer1->isActive())
        Timer1->start();
}

void TForm3::ShowTip()
{
    show();
}

void TForm3::Timer1Timer()
{
    if (CloseCountdown <= 0) {
        PrepareExit();
        std::exit(0);
    }
    // The number lies on the banner, so the window's shape stays as it is.
    Label2->setText(QString::number(CloseCountdown));
    --CloseCountdown;
}

void TForm3::GraphicButton1Click(TGraphicButton*)
{
    PrepareExit();
    std::exit(0);
}

void TForm3::MaskToPictures()
{
    // Only what the pictures and the text cover belongs to the window: elsewhere the pointer
    // reaches what lies beneath, with or without a compositor. The old mask goes first, since
    // rendering would leave out what it excludes.
    clearMask();
    QImage composed(size(), QImage::Format_ARGB32_Premultiplied);
    composed.fill(Qt::transparent);
    render(&composed, {}, {}, QWidget::DrawChildren);
    setMask(QBitmap::fromImage(composed.createAlphaMask()));
}
