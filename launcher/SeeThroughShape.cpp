#include "SeeThroughShape.h"

#include <QBitmap>

namespace launch {

QRegion OpaqueRegion(const QImage& picture, const QRect& area)
{
    // Qt's alpha mask cuts at half opacity; raising every pixel with any opacity to full
    // opacity first keeps the faint edge pixels inside the shape.
    QImage solid = picture.copy(area).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < solid.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(solid.scanLine(y));
        for (int x = 0; x < solid.width(); ++x) {
            if (qAlpha(line[x]) != 0)
                line[x] |= 0xFF000000u;
        }
    }
    return QRegion(QBitmap::fromImage(solid.createAlphaMask()));
}

} // namespace launch
