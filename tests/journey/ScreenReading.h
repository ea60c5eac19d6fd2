#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// Reading what the screen shows, where the program offers no other way to see it: whether an
// area holds anything, where a button of a known look lies, and which text a label draws.
namespace journey {

// Whether a pixel belongs to the thing looked for.
using PixelTest = std::function<bool(QRgb)>;

// The pixels of one area that pass a test, cut to the smallest box around them.
class Mask
{
public:
    Mask(const QImage& picture, const QRect& area, const PixelTest& test);

    bool Empty() const { return m_box.isEmpty(); }
    // Where the marked pixels lie, in the picture's coordinates.
    const QRect& Box() const { return m_box; }
    bool At(int x, int y) const; // relative to Box()

    // How alike two masks are, laid over each other at their boxes' top-left corners: the
    // pixels both mark against the pixels either marks (1 for the same shape, 0 for nothing
    // in common).
    double Likeness(const Mask& other) const;

private:
    QRect m_box;
    std::vector<bool> m_bits;
};

// Pixels that differ from the colour by more than a little.
PixelTest NotColour(QColor colour);

// A light text colour over a background of another hue: pixels whose colour lies close to the
// text's, allowing for the blend at glyph edges.
PixelTest NearColour(QColor colour, int tolerance);

// The share of pixels in which two pictures of the same size look the same.
double Sameness(const QImage& a, const QImage& b);

// The text drawn once in this font and colour on a plain background, as a label draws it.
QImage DrawText(const QString& text, const QFont& font, QColor ink, QColor background);

// The face of the topmost button in the area that is a gold gradient (the portal's "enter"
// buttons): the first band of rows holding an unbroken gold run at least minWidth wide.
std::optional<QRect> TopmostGoldButton(const QImage& picture, const QRect& area, int minWidth);

// The best reading of a single digit in the area, or nothing when the area holds no ink.
std::optional<int> ReadDigit(const QImage& picture, const QRect& area, const QFont& font,
                             QColor ink, const PixelTest& isInk);

} // namespace journey
