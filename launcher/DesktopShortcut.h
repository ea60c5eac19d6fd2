#pragma once

#include "platform/desktop/DesktopServices.h"

#include <string>
#include <string_view>

// The desktop shortcut the launcher keeps to the program: what it is called and whether one is
// made. Plain logic; the shortcut file itself is written by the desktop services.
namespace shortcut {

// The longest base name, in code units of the legacy text.
inline constexpr std::size_t kLongestName = 200;

struct ShortcutPaths
{
    std::u16string executable;
    std::u16string desktopDirectory;
    std::u16string programsFolder;
    std::u16string startupFolder;

    static ShortcutPaths Of(const desktop::DesktopServices& services);
};

struct NameDecision
{
    std::string shortcutName; // legacy 8-bit text
    bool createShortcut = false;

    bool operator==(const NameDecision&) const = default;
};

// The name rule over legacy text: the executable's file name (after its last separator that is
// a character of its own), cut to kLongestName code units, less the system's executable suffix.
// When the executable's folder equals the desktop directory, exactly and case-sensitively, no
// shortcut is made and the name takes the system's suffix for that case instead.
NameDecision DecideShortcutName(std::string_view executablePath, std::string_view desktopDirectory,
                                const desktop::ExecutableNaming& naming);

// Makes sure a shortcut to the executable lies on the desktop and gives ShortcutName. The
// shortcut file is asked for three times, with the desktop directory, the programs folder and
// the startup folder as its description; every attempt writes to the desktop and none replaces
// a file already there, so the first one that finds no file makes it.
std::string InstallDesktopShortcut(const ShortcutPaths& paths, desktop::DesktopServices& services);

} // namespace shortcut
