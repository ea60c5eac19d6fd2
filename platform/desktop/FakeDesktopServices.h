/*
 * Stands in for the system's shell services without touching the system. A test sets the public
 * answer fields, hands the object to the code under test as a DesktopServices, then reads back the
 * recorded calls. Debug lines are the exception: they are private and read through DebugLines,
 * because DebugOutput may be called from any thread.
 */
#pragma once

#include "platform/desktop/DesktopServices.h"

#include <map>
#include <mutex>

// Shell services for tests: reports what it is told to and records what it is asked.
namespace desktop {

class FakeDesktopServices : public DesktopServices
{
public:
    // One CreateShortcutFile call, with the arguments in the order they came; nothing is written
    // to disk.
    struct ShortcutCall
    {
        std::u16string target;
        std::u16string description;
        std::u16string baseName;

        bool operator==(const ShortcutCall&) const = default;
    };

    // The naming is copied, but its desktopFolderSuffix is a view: the text behind it must outlive
    // this object.
    explicit FakeDesktopServices(ExecutableNaming naming) : m_naming(naming) {}

    // What it reports.
    std::u16string executablePath;
    std::u16string desktopDirectory;
    std::u16string programsFolder;
    std::u16string startupFolder;
    DesktopToggle desktopToggle = DesktopToggle::Toggled;
    std::vector<DesktopIcon> icons;
    std::uint32_t userId = 1000;
    // Files not named here are the root user's, with no write bits for others.
    std::map<std::u16string, std::optional<FileAccess>> access;

    // What it was asked.
    std::vector<ShortcutCall> shortcutCalls;
    // Calls of ToggleDesktop so far, not whether the desktop is showing.
    int desktopToggles = 0;
    std::vector<std::u16string> openedAddresses;
    std::vector<std::u16string> DebugLines() const;

    ExecutableNaming Naming() const override { return m_naming; }
    std::u16string ExecutablePath() const override { return executablePath; }
    std::u16string DesktopDirectory() const override { return desktopDirectory; }
    std::u16string ProgramsFolder() const override { return programsFolder; }
    std::u16string StartupFolder() const override { return startupFolder; }
    std::uint32_t UserId() const override { return userId; }
    std::optional<FileAccess> AccessOf(const std::u16string& path) const override;
    void CreateShortcutFile(const std::u16string& target, const std::u16string& description,
                            const std::u16string& baseName) override;
    DesktopToggle ToggleDesktop() override;
    std::vector<DesktopIcon> DesktopIcons() override { return icons; }
    void OpenAddress(const std::u16string& address) override;
    void DebugOutput(std::u16string_view line) override;

private:
    ExecutableNaming m_naming;
    // Guards m_debugLines alone; mutable so that the const DebugLines can lock it.
    mutable std::mutex m_debugLock;
    std::vector<std::u16string> m_debugLines;
};

} // namespace desktop
