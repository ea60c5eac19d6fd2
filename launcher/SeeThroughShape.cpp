#include "SeeThroughShape.h"

#include <QList>
#include <utility>
#include <vector>

namespace launch {
namespace {

// The runs [start, end) of pixels with any opacity in one line of the picture.
using Runs = std::vector<std::pair<int, int>>;

void ReadRuns(const QRgb* line, int width, Runs& runs)
{
    runs.clear();
    for (int x = 0; x < width;) {
        while (x < width && qAlpha(line[x]) == 0)
            ++x;
        const int start = x;
        while (x < width && qAlpha(line[x]) != 0)
            ++x;
        if (x > start)
            runs.emplace_back(start, x);
    }
}

} // namespace

QRegion OpaqueRegion(const QImage& picture, const QRect& area)
{
    // Built straight from the runs of visible pixels, line by line, with the lines that have the
    // same runs joined into one band: the region's own form, so nothing is merged afterwards.
    QImage solid = picture.copy(area);
    if (solid.format() != QImage::Format_ARGB32 &&
        solid.format() != QImage::Format_ARGB32_Premultiplied)
        solid = solid.convertToFormat(QImage::Format_ARGB32);
    QList<QRect> rects;
    Runs band, line;
    int bandTop = 0;
    auto closeBand = [&](int bottom) {
        for (const auto& [start, end] : band)
            rects.append(QRect(start, bandTop, end - start, bottom - bandTop));
    };
    for (int y = 0; y < solid.height(); ++y) {
        ReadRuns(reinterpret_cast<const QRgb*>(solid.constScanLine(y)), solid.width(), line);
        if (line != band) {
            closeBand(y);
            std::swap(band, line);
            bandTop = y;
        }
    }
    closeBand(solid.height());
    QRegion region;
    region.setRects(rects.constData(), static_cast<int>(rects.size()));
    return region;
}

} // namespace launch
