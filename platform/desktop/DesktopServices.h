#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The shell services the windows use: where the program and the user's folders are, the
// desktop shortcut, showing the desktop, the desktop's icons, the default browser and the debug
// output line. One implementation per system, picked when the program is built; tests use
// FakeDesktopServices.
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

class DesktopServices
{
public:
    virtual ~DesktopServices() = default;

    virtual ExecutableNaming Naming() const = 0;

    // The full path of the running executable.
    virtual std::u16string ExecutablePath() const = 0;
    // The user's folders, without a trailing separator. None is created by asking.
    virtual std::u16string DesktopDirectory() const = 0;
    virtual std::u16string ProgramsFolder() const = 0;
    virtual std::u16string StartupFolder() const = 0;

    // The user the program runs as, and who owns and may change a file; nothing when the file
    // cannot be looked at.
    virtual std::uint32_t UserId() const = 0;
    virtual std::optional<FileAccess> AccessOf(const std::u16string& path) const = 0;

    // Writes a shortcut named baseName to the desktop that starts target and carries
    // description as its comment, unless a usable one of that name is already there: a file of
    // that name that is empty or cannot be a shortcut (left by a write that was cut short) is
    // replaced, anything else is left alone. The file appears whole or not at all. Failures are
    // silent: the caller goes on either way.
    virtual void CreateShortcutFile(const std::u16string& target, const std::u16string& description,
                                    const std::u16string& baseName) = 0;

    // Brings the desktop to the front with the other windows out of the way or, when it is
    // shown already, brings the windows back.
    virtual DesktopToggle ToggleDesktop() = 0;

    // The desktop's icons in the order the desktop reports them, in the windows' logical pixels
    // (ScreenScale.h); empty when nothing is known.
    virtual std::vector<DesktopIcon> DesktopIcons() = 0;

    // Opens an address in the user's default web browser; the outcome is not reported.
    virtual void OpenAddress(const std::u16string& address) = 0;

    // Writes one diagnostic line. Safe to call from any thread.
    virtual void DebugOutput(std::u16string_view line) = 0;
};

// This system's services. applicationIcon is the icon a shortcut shows: a file path or an icon
// theme name; empty for none.
std::unique_ptr<DesktopServices> CreateDesktopServices(std::u16string applicationIcon);

} // namespace desktop
