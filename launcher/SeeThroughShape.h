#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>

// The shape of a window cut out of its artwork: every pixel of the picture that is not fully
// transparent belongs to the window, the fully transparent ones are see-through and let the
// mouse through to what lies beneath. Semi-transparent edge pixels stay part of the window.
namespace launch {

// The part of `area` (in the picture's coordinates) whose pixels have any opacity at all,
// translated so that `area`'s top-left corner is the origin.
QRegion OpaqueRegion(const QImage& picture, const QRect& area);

} // namespace launch
