/*
 * Works out where the icon sits and puts that into the balloon's sentence. FromIcon judges by the
 * icon's own rectangle, FromWorkArea by the strip missing from the screen; Where turns the unknown
 * halves of their Place into vaguer words for Text. Nothing here keeps state.
 */
#include "game_window/RestoreHint.h"

namespace restore_hint {
namespace {

bool Empty(const Rect& r)
{
    return r.width <= 0 || r.height <= 0;
}

std::u16string Where(Place place)
{
    const bool top = place.vertical == Vertical::Top;
    switch (place.horizontal) {
    case Horizontal::Left:
        if (place.vertical == Vertical::Unknown)
            return u"屏幕左侧的";
        return top ? u"左上角" : u"左下角";
    case Horizontal::Right:
        if (place.vertical == Vertical::Unknown)
            return u"屏幕右侧的";
        return top ? u"右上角" : u"右下角";
    case Horizontal::Unknown:
        break;
    }
    switch (place.vertical) {
    case Vertical::Top:
        return u"屏幕上方的";
    case Vertical::Bottom:
        return u"屏幕下方的";
    case Vertical::Unknown:
        break;
    }
    return u"通知区域中的";
}

} // namespace

std::optional<Place> FromIcon(const Rect& screen, const Rect& icon)
{
    if (Empty(screen) || Empty(icon))
        return std::nullopt;
    // Twice the centres, so that no half pixel is lost.
    const std::int64_t x = 2 * std::int64_t{icon.left} + icon.width;
    const std::int64_t y = 2 * std::int64_t{icon.top} + icon.height;
    const std::int64_t left = 2 * std::int64_t{screen.left};
    const std::int64_t top = 2 * std::int64_t{screen.top};
    // The right and bottom edges are exclusive: on a 1920-wide screen at 0, a doubled centre of
    // 3840 is already off it.
    if (x < left || y < top || x >= left + 2 * std::int64_t{screen.width} ||
        y >= top + 2 * std::int64_t{screen.height})
        return std::nullopt;
    // In doubled units the screen's middle is its edge plus one width or height. On 1920x1080 at
    // the origin, a 24x24 icon at 1800,1050 gives 3624 and 2124, so Bottom and Right.
    return Place{y < top + screen.height ? Vertical::Top : Vertical::Bottom,
                 x < left + screen.width ? Horizontal::Left : Horizontal::Right};
}

Place FromWorkArea(const Rect& screen, const Rect& workArea)
{
    if (Empty(screen) || Empty(workArea))
        return {};
    const std::int64_t screenRight = std::int64_t{screen.left} + screen.width;
    const std::int64_t screenBottom = std::int64_t{screen.top} + screen.height;
    const bool top = workArea.top > screen.top;
    const bool bottom = std::int64_t{workArea.top} + workArea.height < screenBottom;
    const bool left = workArea.left > screen.left;
    const bool right = std::int64_t{workArea.left} + workArea.width < screenRight;
    // Each bool counts as 1. A work area of 1920x1040 at the origin of a 1920x1080 screen sets
    // bottom alone and passes.
    if (top + bottom + left + right != 1)
        return {};
    if (top || bottom)
        return {top ? Vertical::Top : Vertical::Bottom, Horizontal::Unknown};
    return {Vertical::Unknown, left ? Horizontal::Left : Horizontal::Right};
}

std::u16string Text(TrayKind kind, Place place)
{
    const std::u16string click = kind == TrayKind::XEmbed ? u"双击" : u"单击";
    return u"恢复请" + click + Where(place) + u"游戏图标。";
}

} // namespace restore_hint
