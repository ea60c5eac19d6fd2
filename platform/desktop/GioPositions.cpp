/*
 * Tries the attributes of Nautilus, Nemo and Caja in that order and returns the first position
 * that lies on a screen. An attribute that is missing, malformed or off the screens passes the
 * turn to the next.
 */
#include "platform/desktop/IconPositionParts.h"
#include "platform/desktop/IconPositions.h"
#include "platform/desktop/KeyFile.h"

// The positions GIO-based desktops keep in a file's metadata.

namespace desktop {

using icon_positions::IntegerPair;
using icon_positions::OnAScreen;
using icon_positions::OnMonitor;
using icon_positions::Point;

std::optional<std::pair<std::int32_t, std::int32_t>>
GioIconPosition(const GioFileInfo& info, const std::vector<ScreenRect>& screens)
{
    auto attribute = [&](std::string_view name) -> std::optional<std::string_view> {
        for (const auto& [k, v] : info.attributes)
            if (k == name)
                return v;
        return std::nullopt;
    };
    auto pointOf = [&](std::string_view name) -> std::optional<Point> {
        auto value = attribute(name);
        return value ? IntegerPair(*value, ',') : std::nullopt;
    };

    if (auto p = pointOf("metadata::nautilus-icon-position"))
        if (auto on = OnAScreen(p->first, p->second, screens))
            return on;
    auto monitor = attribute("metadata::monitor");
    // -1 stands for a monitor that is missing or no number, and rules out the Nemo position.
    auto m = monitor ? ParseInteger(*monitor).value_or(-1) : -1;
    // Nemo's point is relative to its monitor: "100,50" on a monitor at (1920, 0) gives (2020,
    // 50).
    if (auto p = pointOf("metadata::nemo-icon-position"); p && m >= 0)
        if (auto on = OnMonitor(p->first, p->second, screens, static_cast<std::size_t>(m)))
            return on;
    if (auto p = pointOf("metadata::caja-icon-position"))
        if (auto on = OnAScreen(p->first, p->second, screens))
            return on;
    return std::nullopt;
}

} // namespace desktop
