/*
 * Finds the program's desktop icon by its label and works out where a bubble of a given size goes
 * beside it. A caller searches the labels as they are together with their LegacyLabels copy, then
 * passes the found position to PlaceTip, or uses PlaceTipWithoutIcon when there is none. The
 * functions share no state.
 */
#include "game_window/DesktopIconSearch.h"

#include "platform/codepage/LegacyCodePage.h"

namespace icon_search {
namespace {

// Whether size fits between the anchor and the far edge of the work area on one axis. Worked in
// 64 bits, as is the corner, so that no value overflows on the way.
bool Fits(std::int32_t work, std::int32_t at, std::int32_t size)
{
    // With work 1920, at 1700 and size 170, 1920 - 1700 - 50 leaves exactly 170 and fits, so the
    // corner is 1750; size 171 flips it to 1579.
    return std::int64_t{work} - at - kAnchorOffset >= size;
}

std::int32_t Corner(std::int32_t at, std::int32_t size, bool fits)
{
    return static_cast<std::int32_t>(std::int64_t{at} + kAnchorOffset - (fits ? 0 : size));
}

} // namespace

TipPlacement PlaceTip(std::int32_t x, std::int32_t y, std::int32_t workWidth,
                      std::int32_t workHeight, std::int32_t w, std::int32_t h)
{
    TipPlacement p;
    p.fitsRight = Fits(workWidth, x, w);
    p.fitsBelow = Fits(workHeight, y, h);
    p.left = Corner(x, w, p.fitsRight);
    p.top = Corner(y, h, p.fitsBelow);
    return p;
}

TipPlacement PlaceTipWithoutIcon(const desktop::ScreenRect& workArea, std::int32_t w,
                                 std::int32_t h)
{
    auto farEdge = [](std::int32_t origin, std::int32_t extent, std::int32_t size) {
        return static_cast<std::int32_t>(std::int64_t{origin} + extent - size);
    };
    return {farEdge(workArea.x, workArea.width, w), farEdge(workArea.y, workArea.height, h), false,
            false};
}

IconLookup FindDesktopIcon(std::u16string_view name,
                           const std::vector<desktop::DesktopIcon>& firstPass,
                           const std::vector<desktop::DesktopIcon>& secondPass)
{
    // An exact label anywhere in the first pass wins over a legacy match; among duplicates the
    // earliest in the list wins.
    for (const auto* pass : {&firstPass, &secondPass})
        for (const auto& icon : *pass)
            if (icon.label == name)
                return {true, icon.x, icon.y};
    return {};
}

std::vector<desktop::DesktopIcon> LegacyLabels(const std::vector<desktop::DesktopIcon>& icons)
{
    auto legacy = icons;
    // Only the label changes, so a match here still carries the icon's own position.
    for (auto& icon : legacy)
        icon.label = codepage::FromLegacy(codepage::ToLegacy(icon.label));
    return legacy;
}

} // namespace icon_search
