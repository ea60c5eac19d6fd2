#pragma once

#include "platform/desktop/DesktopTypes.h"

#include <cstdint>
#include <string_view>
#include <vector>

// Where the close-tip bubble goes at the end of a game: which desktop icon is the program's,
// and where the bubble sits next to it. Plain logic.
namespace icon_search {

// The anchor the bubble points at lies this far right of and below the icon's corner.
inline constexpr std::int32_t kAnchorOffset = 50;

struct TipPlacement
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    bool fitsRight = false;
    bool fitsBelow = false;

    bool operator==(const TipPlacement&) const = default;
};

// One corner of a w x h bubble on the anchor (x + 50, y + 50): its top-left corner where it fits
// to the right and below within the work area's width and height (an exact fit fits), flipped
// to the left or upward on each axis where it does not. Not clamped to the screen.
TipPlacement PlaceTip(std::int32_t x, std::int32_t y, std::int32_t workWidth,
                      std::int32_t workHeight, std::int32_t w, std::int32_t h);

// Where the bubble goes when the icon is not found: in the bottom-right corner of the work area,
// its own right and bottom edges on the work area's, its arrow pointing down and to the right.
// The work area's origin counts here, so that a panel at the top or left moves the corner.
TipPlacement PlaceTipWithoutIcon(const desktop::ScreenRect& workArea, std::int32_t w,
                                 std::int32_t h);

struct IconLookup
{
    bool found = false;
    std::int32_t x = 0;
    std::int32_t y = 0;

    bool operator==(const IconLookup&) const = default;
};

// The icon labelled exactly name (code unit by code unit over the whole label): the first such
// icon of the first pass, else the first of the second pass, else not found.
IconLookup FindDesktopIcon(std::u16string_view name,
                           const std::vector<desktop::DesktopIcon>& firstPass,
                           const std::vector<desktop::DesktopIcon>& secondPass);

// The second pass over the desktop's icons: each label as it reads in its legacy 8-bit form, so
// that a name formed through the legacy code page matches a label it cannot hold exactly.
std::vector<desktop::DesktopIcon> LegacyLabels(const std::vector<desktop::DesktopIcon>& icons);

} // namespace icon_search
