#pragma once

#include "platform/desktop/DesktopServices.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Whether another user than `user` could change the file, or put another in its place: it has a
// write bit for its group or for others (sticky or not), it belongs to neither that user nor
// root, or it is a symbolic link (whose target's folders are not the ones looked at).
bool OthersCanChange(const desktop::FileAccess& access, std::uint32_t user);

// The executable and every folder above it, from the file up to the topmost folder.
std::vector<std::u16string> PathAndFoldersAbove(const std::u16string& path, char separator);

// The first of those that another user could change, or that cannot be looked at; nothing when
// the executable is the user's own to keep. A shortcut to a program someone else can replace
// would come to start that one.
std::optional<std::u16string> ChangeableByOthers(const std::u16string& executable,
                                                 const desktop::DesktopServices& services);

// The line said when no shortcut is made for that reason.
std::u16string ShortcutRefusedLine(const std::u16string& changeable);

// Makes sure a shortcut to the executable lies on the desktop and gives ShortcutName. The
// shortcut file is asked for three times, with the desktop directory, the programs folder and
// the startup folder as its description; every attempt writes to the desktop and none replaces
// a usable file already there, so the first one that finds none makes it. Where another user
// could change the executable or a folder above it, no shortcut is made and one line says why.
std::string InstallDesktopShortcut(const ShortcutPaths& paths, desktop::DesktopServices& services);

} // namespace shortcut
