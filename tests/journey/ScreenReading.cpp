/*
 * Reads shapes and colours out of screenshots by testing single pixels. A PixelTest, such as one
 * from NotColour or NearColour, decides which pixels count, and a Mask keeps the outcome for the
 * smallest box around them. ReadDigit builds such a mask from the screen and one from each digit
 * drawn by DrawText, then picks the digit whose mask overlaps best. Sameness and TopmostGoldButton
 * work on the pixels directly, without a mask.
 */
#include "journey/ScreenReading.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

namespace journey {
namespace {

// Colours this close count as one: the screen's own rounding and dithering stay below it.
constexpr int kSameColour = 24;

// The sum over the three channels runs from 0 to 765; alpha is left out.
int Distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
           std::abs(qBlue(a) - qBlue(b));
}

} // namespace

Mask::Mask(const QImage& picture, const QRect& area, const PixelTest& test)
{
    // Clipping keeps pixel() within the picture; an area wholly outside leaves nothing to loop
    // over and the mask empty.
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            // The box must be known before the bits can be laid out, so pixels inside it are
            // tested twice and the test has to answer the same both times.
            if (test(picture.pixel(x, y)))
                m_box |= QRect(x, y, 1, 1);
        }
    }
    m_bits.resize(static_cast<std::size_t>(m_box.width()) * m_box.height());
    for (int y = 0; y < m_box.height(); ++y) {
        for (int x = 0; x < m_box.width(); ++x)
            m_bits[static_cast<std::size_t>(y) * m_box.width() + x] =
                test(picture.pixel(m_box.left() + x, m_box.top() + y));
    }
}

bool Mask::At(int x, int y) const
{
    // Outside the box counts as unmarked, which lets Likeness compare boxes of different sizes.
    if (x < 0 || y < 0 || x >= m_box.width() || y >= m_box.height())
        return false;
    return m_bits[static_cast<std::size_t>(y) * m_box.width() + x];
}

// Fully marked boxes of 2x1 and 3x1 share 2 pixels of 3, which gives about 0.67.
double Mask::Likeness(const Mask& other) const
{
    const int width = std::max(m_box.width(), other.m_box.width());
    const int height = std::max(m_box.height(), other.m_box.height());
    int both = 0, either = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool a = At(x, y), b = other.At(x, y);
            both += a && b;
            either += a || b;
        }
    }
    // Two empty masks count as unlike, and the division by zero is avoided.
    return either == 0 ? 0.0 : static_cast<double>(both) / either;
}

PixelTest NotColour(QColor colour)
{
    return [colour = colour.rgb()](QRgb pixel) { return Distance(pixel, colour) > kSameColour; };
}

PixelTest NearColour(QColor colour, int tolerance)
{
    // Each channel has its own limit here, unlike the summed Distance: with tolerance 10, a pixel
    // off by 10 in all three still passes.
    return [colour, tolerance](QRgb pixel) {
        return std::abs(qRed(pixel) - colour.red()) <= tolerance &&
               std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
               std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
    };
}

double Sameness(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 0.0;
    long alike = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            alike += Distance(a.pixel(x, y), b.pixel(x, y)) <= kSameColour;
    }
    return static_cast<double>(alike) / (static_cast<double>(a.width()) * a.height());
}

QImage DrawText(const QString& text, const QFont& font, QColor ink, QColor background)
{
    const QFontMetrics metrics(font);
    // The 8 extra pixels are a margin of 4 on each side; drawText takes the baseline, hence the
    // added ascent below.
    QImage image(metrics.horizontalAdvance(text) + 8, metrics.height() + 8, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(4, 4 + metrics.ascent(), text);
    return image;
}

std::optional<QRect> TopmostGoldButton(const QImage& picture, const QRect& area, int minWidth)
{
    const auto gold = [](QRgb p) {
        const int r = qRed(p), g = qGreen(p), b = qBlue(p);
        // For r = 200 this takes b below 110 and g from 111 to 189.
        return r > 150 && r - b > 90 && g > r * 55 / 100 && g < r * 95 / 100;
    };
    const QRect inside = area.intersected(picture.rect());
    QRect band;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        int run = 0, bestRun = 0, bestEnd = 0;
        for (int x = inside.left(); x <= inside.right(); ++x) {
            run = gold(picture.pixel(x, y)) ? run + 1 : 0;
            if (run > bestRun) {
                bestRun = run;
                bestEnd = x;
            }
        }
        if (bestRun >= minWidth) {
            // A run of 5 ending at x = 14 starts at 10. The band grows to enclose the longest run
            // of each row.
            band |= QRect(bestEnd - bestRun + 1, y, bestRun, 1);
        } else if (!band.isEmpty()) {
            // The first row without a long enough run ends the band, so a button further down is
            // not merged into it.
            break;
        }
    }
    if (band.isEmpty())
        return std::nullopt;
    return band;
}

std::optional<int> ReadDigit(const QImage& picture, const QRect& area, const QFont& font,
                             QColor ink, const PixelTest& isInk)
{
    const Mask seen(picture, area, isInk);
    if (seen.Empty())
        return std::nullopt;
    int best = 0;
    double bestLikeness = -1;
    for (int digit = 0; digit <= 9; ++digit) {
        // The test must reject black, or the mask would cover the whole drawing instead of the
        // glyph.
        const QImage drawn = DrawText(QString::number(digit), font, ink, Qt::black);
        const double likeness = seen.Likeness(Mask(drawn, drawn.rect(), isInk));
        // On a tie the lower digit stays.
        if (likeness > bestLikeness) {
            bestLikeness = likeness;
            best = digit;
        }
    }
    return best;
}

} // namespace journey
