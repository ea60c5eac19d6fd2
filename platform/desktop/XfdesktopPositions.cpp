/*
 * Works out the grid that xfdesktop places icons on, names the positions file after the grid's
 * size, and turns the row and column of each group in such a file into a pixel position.
 * ParseXfdesktopIcons builds one GridAxis across and one down, and each maps an index to the start
 * of its cell. The positions come out right only with the grid the file was written for.
 */
#include "platform/desktop/IconPositionParts.h"
#include "platform/desktop/IconPositions.h"
#include "platform/desktop/KeyFile.h"

#include <cmath>
#include <string>

// xfdesktop's icons.screen0-<w>x<h>.rc and its grid.

namespace desktop {

using icon_positions::OnAScreen;
using icon_positions::Point;

XfdesktopGrid DefaultXfdesktopGrid(const ScreenRect& workArea)
{
    constexpr int kMargin = 8;
    constexpr double kIconSize = 48, kTextWidthInIcons = 1.9, kCellPadding = 6;
    return {{workArea.x + kMargin, workArea.y + kMargin, workArea.width - 2 * kMargin,
             workArea.height - 2 * kMargin},
            kTextWidthInIcons * kIconSize + 2 * kCellPadding};
}

std::string XfdesktopPositionFileName(const XfdesktopGrid& grid)
{
    return "icons.screen0-" + std::to_string(grid.area.width) + "x" +
           std::to_string(grid.area.height) + ".rc";
}

namespace {

// One axis of xfdesktop's grid, laid out as it lays it out: as many whole cells as fit inside
// the margins, the rest of the length shared out between the gaps and the two ends.
struct GridAxis
{
    std::int32_t origin;
    double cell;
    std::int32_t count = 0;
    std::int32_t margin = 0;
    std::int32_t spacing = 1;

    // For a length of 1904 and cells of 103.2, 18 cells fit into 1888 and leave a rest of 46. The
    // spacing is 30 / 17 = 1 and the margin (46 - 17) / 2 = 14, so from origin 8 cell 1 starts at
    // 126.
    GridAxis(std::int32_t start, std::int32_t length, double cellSize)
        : origin(start), cell(cellSize)
    {
        constexpr int kMargin = 8;
        // A length shorter than the two margins would give a negative count; at 0 CellStart
        // refuses every index.
        count = std::max(static_cast<std::int32_t>((length - 2 * kMargin) / cell), 0);
        auto rest = static_cast<std::int32_t>(length - count * cell);
        // A single cell would make the divisor zero, and it has no gap to size.
        if (count > 1)
            spacing = (rest - 2 * kMargin) / (count - 1);
        margin = (rest - (count - 1) * spacing) / 2;
    }

    std::optional<std::int64_t> CellStart(std::int32_t index) const
    {
        if (index < 0 || index >= count)
            return std::nullopt;
        return static_cast<std::int64_t>(origin + margin + index * cell +
                                         static_cast<double>(std::int64_t{index} * spacing));
    }
};

} // namespace

std::vector<PlacedItem> ParseXfdesktopIcons(std::string_view text, const XfdesktopGrid& grid,
                                            const std::vector<ScreenRect>& screens)
{
    // Written as a negation so that NaN is refused along with zero and negative sizes, since
    // GridAxis divides by it.
    if (!(grid.cellSize > 0))
        return {};
    GridAxis columns(grid.area.x, grid.area.width, grid.cellSize);
    GridAxis rows(grid.area.y, grid.area.height, grid.cellSize);
    std::vector<PlacedItem> items;
    for (const auto& group : ParseKeyFile(text)) {
        const auto* row = group.Find("row");
        const auto* col = group.Find("col");
        auto r = row ? ParseInteger(*row) : std::nullopt;
        auto c = col ? ParseInteger(*col) : std::nullopt;
        auto x = c ? columns.CellStart(*c) : std::nullopt;
        auto y = r ? rows.CellStart(*r) : std::nullopt;
        // A group whose row or column is missing, unreadable or outside the grid is skipped, and
        // the others are still read.
        if (!x || !y)
            continue;
        if (auto p = OnAScreen(*x, *y, screens))
            items.push_back({group.name, p->first, p->second});
    }
    return items;
}

} // namespace desktop
