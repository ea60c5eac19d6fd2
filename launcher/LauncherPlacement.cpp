/*
 * Computes the launcher's first position by centring it on the whole screen and then clamping it
 * to the work area, columns and rows independently.
 */
#include "launcher/LauncherPlacement.h"

#include <algorithm>

namespace launch {

std::int32_t PlaceOnAxis(std::int32_t preferred, Span workArea, const AxisLayout& window)
{
    for (const Span part : {Span{0, window.length}, window.artwork, window.controls}) {
        // Fitting also keeps clamp's lower bound from exceeding its upper one. For rows in a work
        // area from 0 to 700, the window's 768 do not fit but the artwork's 680 do: a preferred
        // -24 is held between -88 and -68, giving -68.
        if (part.Length() <= workArea.Length())
            return std::clamp(preferred, workArea.start - part.start, workArea.end - part.end);
    }
    return workArea.start - window.controls.start;
}

game::Bounds PlaceLauncher(const game::Bounds& screen, const game::Bounds& workArea)
{
    // The window's middle pixel on the screen's middle pixel, each middle rounded down.
    auto centred = [](std::int32_t start, std::int32_t length, std::int32_t size) {
        // For 1280 columns on a screen from 0 to 1920 this is 959 - 639 = 320.
        return (start + start + length - 1) / 2 - (size - 1) / 2;
    };
    auto span = [](std::int32_t start, std::int32_t length) { return Span{start, start + length}; };
    const std::int32_t left =
        PlaceOnAxis(centred(screen.left, screen.width, kLauncherColumns.length),
                    span(workArea.left, workArea.width), kLauncherColumns);
    const std::int32_t top = PlaceOnAxis(centred(screen.top, screen.height, kLauncherRows.length),
                                         span(workArea.top, workArea.height), kLauncherRows);
    return {left, top, kLauncherColumns.length, kLauncherRows.length};
}

} // namespace launch
