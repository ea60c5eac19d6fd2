#pragma once

#include "ScopedEnvironment.h"
#include "TempDir.h"

// A home folder of its own for the test: HOME and the XDG folders point into a temporary
// folder, with the desktop folder "Bureau" named by user-dirs.dirs, until the object goes.
// The session bus address names a bus that is not there: with a display and no bus, GLib and
// Qt would each start a session bus of their own that outlives the test.
class PrivateHome
{
public:
    PrivateHome()
    {
        m_environment.Set("HOME", Home().string());
        m_environment.Set("XDG_CONFIG_HOME", Config().string());
        m_environment.Set("XDG_DATA_HOME", (Home() / ".local/share").string());
        m_environment.Set("XDG_CACHE_HOME", (Home() / ".cache").string());
        m_environment.Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (Root() / "no-bus").string());
        m_dir.Write("home/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
        std::filesystem::create_directories(Desktop());
    }

    std::filesystem::path Root() const { return m_dir.path(); }
    std::filesystem::path Home() const { return m_dir.path() / "home"; }
    std::filesystem::path Config() const { return Home() / ".config"; }
    std::filesystem::path Desktop() const { return Home() / "Bureau"; }
    const TempDir& Dir() const { return m_dir; }
    ScopedEnvironment& Environment() { return m_environment; }

private:
    TempDir m_dir; // made before, and removed after, the variables that point into it
    ScopedEnvironment m_environment;
};
