#pragma once

#include "platform/desktop/DesktopTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// What the readers of the icon managers' position files share.
namespace desktop::icon_positions {

using Point = std::pair<std::int32_t, std::int32_t>;

// The point, where it lies on one of the screens.
std::optional<Point> OnAScreen(std::int64_t x, std::int64_t y,
                               const std::vector<ScreenRect>& screens);

// A position given relative to one monitor, in screen pixels.
std::optional<Point> OnMonitor(std::int32_t x, std::int32_t y,
                               const std::vector<ScreenRect>& screens, std::size_t monitor);

// Two whole numbers with the separator between them, "x<separator>y".
std::optional<Point> IntegerPair(std::string_view text, char separator);

// Hexadecimal digits, all of them, as a number.
std::optional<unsigned> HexValue(std::string_view digits);

} // namespace desktop::icon_positions
