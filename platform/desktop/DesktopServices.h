#pragma once

#include "platform/desktop/DesktopTypes.h"

#include <cstdint>
#include <functional>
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

// This system's services. applicationIcon gives the icon a shortcut shows: a file path or an
// icon theme name; empty for none. It is asked at most once, as the first shortcut is written, so
// that a look-up in the icon theme holds up nothing before, and a start whose shortcut is in
// place makes none.
std::unique_ptr<DesktopServices>
CreateDesktopServices(std::function<std::u16string()> applicationIcon);
// The same with the icon known beforehand.
std::unique_ptr<DesktopServices> CreateDesktopServices(std::u16string applicationIcon);

} // namespace desktop
