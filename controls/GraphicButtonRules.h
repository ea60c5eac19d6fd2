#pragma once

#include <optional>

// What the skinned image button does on each pointer event: which of its three pictures it
// draws at once, and whether a release raises its click. Plain logic: no window, no pictures.
namespace graphic_button {

enum class Skin
{
    Normal,
    Over,
    Down,
};

enum class MouseButton
{
    Left,
    Right,
    Other, // middle and extra buttons
};

enum class PointerKind
{
    Enter,
    Leave,
    Press,
    Release,
};

// One pointer event as the button receives it. X and Y are relative to the button's top-left
// corner; a release after a left press is reported wherever it happens, so they may lie outside.
struct PointerEvent
{
    PointerKind kind = PointerKind::Enter;
    MouseButton button = MouseButton::Left;
    int x = 0;
    int y = 0;
};

// The size of the normal picture in pixels; 0 x 0 when the button has none.
struct PictureSize
{
    int width = 0;
    int height = 0;
};

// The answer to one pointer event: the picture drawn at once (none for some events) and whether
// the button raises its click afterwards.
struct Reaction
{
    std::optional<Skin> draw;
    bool click = false;

    bool operator==(const Reaction&) const = default;
};

// The click rule, tested in this order: the left button, a click handler, X within 0 to the
// normal picture's width and Y within 0 to its height, both bounds inclusive. No press is needed.
bool ReleaseClicks(MouseButton button, bool hasClickHandler, int x, int y, PictureSize normal);

// Enter draws the hover picture, leave the normal one, a left press the pressed one and any
// other press nothing; every release draws the hover picture and then applies the click rule.
Reaction ReactTo(const PointerEvent& event, bool hasClickHandler, PictureSize normal);

} // namespace graphic_button
