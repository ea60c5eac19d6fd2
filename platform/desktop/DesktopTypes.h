#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The plain values the desktop services and the desktop's file formats speak in.
namespace desktop {

// A rectangle in screen pixels; it holds the points from (x, y) up to, not including,
// (x + width, y + height).
struct ScreenRect
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool Contains(std::int64_t px, std::int64_t py) const
    {
        return px >= x && py >= y && px < std::int64_t{x} + width && py < std::int64_t{y} + height;
    }
    bool operator==(const ScreenRect&) const = default;
};

// The point of an icon that the close tip points at lies this far right of and below the
// upper-left corner of its item, in screen pixels.
inline constexpr std::int32_t kIconAnchorOffset = 50;

// One icon on the desktop: its label and the upper-left corner of its item in screen pixels.
struct DesktopIcon
{
    std::u16string label;
    std::int32_t x = 0;
    std::int32_t y = 0;

    bool operator==(const DesktopIcon&) const = default;
};

// What asking for the desktop came to: done, not a thing this session offers (a window manager
// without the mode, no window manager at all, a compositor that lets no client ask), or a
// failure on the way.
enum class DesktopToggle
{
    Toggled,
    NotOffered,
    Failed,
};

// How the system names executables, for the shortcut's base name.
struct ExecutableNaming
{
    char separator;                       // between the folders of a path
    std::size_t suffixUnits;              // code units dropped from the executable's file name
    std::string_view desktopFolderSuffix; // appended when the executable lies in the desktop folder
};

// Who owns a file and who may change it, as the system reports it for the path itself (a
// symbolic link is not followed): the owner's user id and the file's type and permission bits
// in the POSIX encoding (S_IFMT, S_IWGRP, S_IWOTH, ...).
struct FileAccess
{
    std::uint32_t owner = 0;
    std::uint32_t mode = 0;
};

} // namespace desktop
