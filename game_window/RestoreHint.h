#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What the balloon of a game hidden to the notification area tells the player: where the icon is
// and how to bring the game back. Plain logic.
namespace restore_hint {

// How the desktop shows the icon, which decides the click that brings the game back.
enum class TrayKind
{
    // An icon embedded in an X tray, which passes on the double click the words ask for (and a
    // single click, which brings the game back too).
    XEmbed,
    // An item drawn by a StatusNotifier host, which passes on only a single click.
    StatusNotifier,
};

enum class Vertical
{
    Unknown,
    Top,
    Bottom,
};

enum class Horizontal
{
    Unknown,
    Left,
    Right,
};

struct Place
{
    Vertical vertical = Vertical::Unknown;
    Horizontal horizontal = Horizontal::Unknown;

    bool operator==(const Place&) const = default;
};

struct Rect
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The screen's quarter that holds the icon's centre, from the icon's own geometry on that screen;
// nothing when the icon has no geometry (not embedded yet, or a StatusNotifier item, whose place
// only its host knows) or lies off the screen.
std::optional<Place> FromIcon(const Rect& screen, const Rect& icon);

// The edge that the panels take off the screen, where they take exactly one: a panel there holds
// the notification area. A top panel and a bottom one (or none that reserves a strip) tell
// nothing.
Place FromWorkArea(const Rect& screen, const Rect& workArea);

// The balloon's text: the words "恢复请双击右下角游戏图标。" for an X tray at the bottom right;
// elsewhere the same sentence with the corner or the edge the icon is at, as far as it is known,
// and a single click where that is what the tray passes on.
std::u16string Text(TrayKind kind, Place place);

} // namespace restore_hint
