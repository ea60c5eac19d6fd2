/*
 * Answers from the public fields a test fills in, and appends calls to the lists it later checks;
 * only the debug lines go through a lock.
 */
#include "platform/desktop/FakeDesktopServices.h"

namespace desktop {

std::vector<std::u16string> FakeDesktopServices::DebugLines() const
{
    std::lock_guard guard(m_debugLock);
    return m_debugLines;
}

std::optional<FileAccess> FakeDesktopServices::AccessOf(const std::u16string& path) const
{
    // An entry holding nullopt is returned as it is, which lets a test play a file that cannot be
    // looked at.
    if (auto found = access.find(path); found != access.end())
        return found->second;
    return FileAccess{0, 0755};
}

void FakeDesktopServices::CreateShortcutFile(const std::u16string& target,
                                             const std::u16string& description,
                                             const std::u16string& baseName)
{
    shortcutCalls.push_back({target, description, baseName});
}

DesktopToggle FakeDesktopServices::ToggleDesktop()
{
    // Counted whatever the answer, NotOffered and Failed included.
    ++desktopToggles;
    return desktopToggle;
}

void FakeDesktopServices::OpenAddress(const std::u16string& address)
{
    openedAddresses.push_back(address);
}

void FakeDesktopServices::DebugOutput(std::u16string_view line)
{
    std::lock_guard guard(m_debugLock);
    m_debugLines.emplace_back(line);
}

} // namespace desktop
