/*
 * Works out the shortcut's name and asks the desktop services for the file, unless the executable
 * lies on the desktop itself or someone else could change it. InstallDesktopShortcut drives the
 * rest: it decides the name on legacy text, then checks the executable's UTF-16 path, and only
 * then requests files. Nothing is kept between calls; what is known of the system comes from the
 * paths and services passed in.
 */
#include "launcher/DesktopShortcut.h"

#include "platform/codepage/LegacyCodePage.h"

namespace shortcut {
namespace {

// Position, counted from 1, of the last separator that is a character of its own; 0 when there
// is none. Only a '\' can be the second byte of a double-byte GBK character: every other
// separator below 0x40 is always a character of its own.
std::size_t LastSeparator(std::string_view path, char separator)
{
    if (separator == '\\')
        return codepage::LastBackslash(path);
    auto at = path.rfind(separator);
    return at == std::string_view::npos ? 0 : at + 1;
}

// The POSIX bits of FileAccess::mode that the rule reads.
constexpr std::uint32_t kTypeMask = 0170000;
constexpr std::uint32_t kSymbolicLink = 0120000;
constexpr std::uint32_t kGroupWrite = 020;
constexpr std::uint32_t kOthersWrite = 02;

} // namespace

bool OthersCanChange(const desktop::FileAccess& access, std::uint32_t user)
{
    // The type is compared as a whole field because type codes share bits: a regular file's
    // 0100000 overlaps 0120000. Mode 0100664 counts as changeable through its group bit 020.
    return (access.mode & kTypeMask) == kSymbolicLink ||
           (access.mode & (kGroupWrite | kOthersWrite)) != 0 ||
           (access.owner != user && access.owner != 0);
}

std::vector<std::u16string> PathAndFoldersAbove(const std::u16string& path, char separator)
{
    // With '/' as separator, "/opt/app/run" gives itself, "/opt/app", "/opt" and "/". A bare file
    // name gives only itself, an empty path nothing.
    std::vector<std::u16string> chain;
    for (std::u16string current = path; !current.empty();) {
        chain.push_back(current);
        const auto at = current.rfind(char16_t(separator));
        if (at == std::u16string::npos)
            break;
        if (at == 0) {
            // The topmost folder of an absolute path is the separator itself.
            if (current.size() > 1)
                chain.push_back(current.substr(0, 1));
            break;
        }
        current.resize(at);
    }
    return chain;
}

std::optional<std::u16string> ChangeableByOthers(const std::u16string& executable,
                                                 const desktop::DesktopServices& services)
{
    const auto user = services.UserId();
    for (const auto& path : PathAndFoldersAbove(executable, services.Naming().separator)) {
        const auto access = services.AccessOf(path);
        // A path whose access cannot be read counts as changeable, so a failed look refuses the
        // shortcut.
        if (!access || OthersCanChange(*access, user))
            return path;
    }
    return std::nullopt;
}

std::u16string ShortcutRefusedLine(const std::u16string& changeable)
{
    return u"Desktop shortcut not made：other users can change " + changeable;
}

ShortcutPaths ShortcutPaths::Of(const desktop::DesktopServices& services)
{
    return {services.ExecutablePath(), services.DesktopDirectory(), services.ProgramsFolder(),
            services.StartupFolder()};
}

NameDecision DecideShortcutName(std::string_view executablePath, std::string_view desktopDirectory,
                                const desktop::ExecutableNaming& naming)
{
    // Counted from 1, p is also the index just past the separator: in "/opt/game" it is 5, so the
    // name starts at index 5 and the folder is the first 4 units.
    auto p = LastSeparator(executablePath, naming.separator);
    auto name = std::string(executablePath.substr(p, kLongestName));
    // A name no longer than the suffix becomes empty; the unsigned subtraction would otherwise
    // wrap.
    name.resize(name.size() > naming.suffixUnits ? name.size() - naming.suffixUnits : 0);
    auto folder = executablePath.substr(0, p > 0 ? p - 1 : 0);
    if (folder == desktopDirectory)
        return {name + std::string(naming.desktopFolderSuffix), false};
    return {name, true};
}

std::string InstallDesktopShortcut(const ShortcutPaths& paths, desktop::DesktopServices& services)
{
    auto decision =
        DecideShortcutName(codepage::ToLegacy(paths.executable),
                           codepage::ToLegacy(paths.desktopDirectory), services.Naming());
    if (decision.createShortcut) {
        if (auto changeable = ChangeableByOthers(paths.executable, services)) {
            services.DebugOutput(ShortcutRefusedLine(*changeable));
            // The name is still returned, because TForm1 later hands it to the game window whether
            // or not a file was made.
            return decision.shortcutName;
        }
        auto baseName = codepage::FromLegacy(decision.shortcutName);
        for (const auto* description :
             {&paths.desktopDirectory, &paths.programsFolder, &paths.startupFolder})
            services.CreateShortcutFile(paths.executable, *description, baseName);
    }
    return decision.shortcutName;
}

} // namespace shortcut
