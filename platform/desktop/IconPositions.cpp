#include "platform/desktop/IconPositionParts.h"
#include "platform/desktop/KeyFile.h"

#include <algorithm>
#include <charconv>

namespace desktop::icon_positions {

std::optional<Point> OnAScreen(std::int64_t x, std::int64_t y,
                               const std::vector<ScreenRect>& screens)
{
    bool on = std::any_of(screens.begin(), screens.end(),
                          [&](const ScreenRect& s) { return s.Contains(x, y); });
    if (!on)
        return std::nullopt;
    return Point{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

// A position given relative to one monitor, in screen pixels.
std::optional<Point> OnMonitor(std::int32_t x, std::int32_t y,
                               const std::vector<ScreenRect>& screens, std::size_t monitor)
{
    if (monitor >= screens.size())
        return std::nullopt;
    return OnAScreen(std::int64_t{screens[monitor].x} + x, std::int64_t{screens[monitor].y} + y,
                     screens);
}

std::optional<Point> IntegerPair(std::string_view text, char separator)
{
    auto split = text.find(separator);
    if (split == std::string_view::npos)
        return std::nullopt;
    auto x = ParseInteger(text.substr(0, split));
    auto y = ParseInteger(text.substr(split + 1));
    if (!x || !y)
        return std::nullopt;
    return Point{*x, *y};
}

std::optional<unsigned> HexValue(std::string_view digits)
{
    unsigned value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

} // namespace desktop::icon_positions
