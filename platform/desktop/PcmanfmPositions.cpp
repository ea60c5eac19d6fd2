/*
 * Reads a key file in which each group is named after an item and holds its x and y, and has
 * OnMonitor turn each pair into a place for the given monitor.
 */
#include "platform/desktop/IconPositionParts.h"
#include "platform/desktop/IconPositions.h"
#include "platform/desktop/KeyFile.h"

// PCManFM's desktop-items-<monitor>.conf.

namespace desktop {

using icon_positions::OnMonitor;
using icon_positions::Point;

std::vector<PlacedItem> ParsePcmanfmItems(std::string_view text,
                                          const std::vector<ScreenRect>& screens,
                                          std::size_t monitor)
{
    std::vector<PlacedItem> items;
    for (const auto& group : ParseKeyFile(text)) {
        const auto* x = group.Find("x");
        const auto* y = group.Find("y");
        auto px = x ? ParseInteger(*x) : std::nullopt;
        auto py = y ? ParseInteger(*y) : std::nullopt;
        // A group lacking either number is passed over, and the groups after it are still read.
        if (!px || !py)
            continue;
        if (auto p = OnMonitor(*px, *py, screens, monitor))
            items.push_back({group.name, p->first, p->second});
    }
    return items;
}

} // namespace desktop
