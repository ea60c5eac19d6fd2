/*
 * Turns one pointer event into a picture to draw and a click flag, keeping nothing between events.
 * ReactTo picks the picture and leaves the click of a release to ReleaseClicks.
 */
#include "GraphicButtonRules.h"

namespace graphic_button {

bool ReleaseClicks(MouseButton button, bool hasClickHandler, int x, int y, PictureSize normal)
{
    if (button != MouseButton::Left)
        return false;
    if (!hasClickHandler)
        return false;
    // With a picture 50 wide, x from 0 to 50 passes and 51 does not.
    if (x < 0 || x > normal.width)
        return false;
    return y >= 0 && y <= normal.height;
}

Reaction ReactTo(const PointerEvent& event, bool hasClickHandler, PictureSize normal)
{
    switch (event.kind) {
    case PointerKind::Enter:
        return {Skin::Over, false};
    case PointerKind::Leave:
        return {Skin::Normal, false};
    case PointerKind::Press:
        if (event.button == MouseButton::Left)
            return {Skin::Down, false};
        // No picture is named, so whatever is on the button stays.
        return {std::nullopt, false};
    case PointerKind::Release:
        return {Skin::Over, ReleaseClicks(event.button, hasClickHandler, event.x, event.y, normal)};
    }
    return {};
}

} // namespace graphic_button
