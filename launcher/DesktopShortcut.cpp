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

} // namespace

ShortcutPaths ShortcutPaths::Of(const desktop::DesktopServices& services)
{
    return {services.ExecutablePath(), services.DesktopDirectory(), services.ProgramsFolder(),
            services.StartupFolder()};
}

NameDecision DecideShortcutName(std::string_view executablePath, std::string_view desktopDirectory,
                                const desktop::ExecutableNaming& naming)
{
    auto p = LastSeparator(executablePath, naming.separator);
    auto name = std::string(executablePath.substr(p, kLongestName));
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
        auto baseName = codepage::FromLegacy(decision.shortcutName);
        for (const auto* description :
             {&paths.desktopDirectory, &paths.programsFolder, &paths.startupFolder})
            services.CreateShortcutFile(paths.executable, *description, baseName);
    }
    return decision.shortcutName;
}

} // namespace shortcut
