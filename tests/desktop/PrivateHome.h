#pragma once

#include "TempDir.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

// A home folder of its own for the test: HOME and the XDG folders point into a temporary
// folder, the desktop folder named by user-dirs.dirs, until the object goes.
class PrivateHome
{
public:
    PrivateHome()
    {
        Set("HOME", Home().string());
        Set("XDG_CONFIG_HOME", Config().string());
        Set("XDG_DATA_HOME", (Home() / ".local/share").string());
        Set("XDG_CACHE_HOME", (Home() / ".cache").string());
        m_dir.Write("home/.config/user-dirs.dirs",
                    "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
        std::filesystem::create_directories(Home() / "Bureau");
    }
    ~PrivateHome()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    std::filesystem::path Root() const { return m_dir.path(); }
    std::filesystem::path Home() const { return m_dir.path() / "home"; }
    std::filesystem::path Config() const { return Home() / ".config"; }
    std::filesystem::path Desktop() const { return Home() / "Bureau"; }
    const TempDir& Dir() const { return m_dir; }

    // Sets or clears an environment variable until the object goes.
    void Set(const std::string& name, const std::string& value)
    {
        Save(name);
        setenv(name.c_str(), value.c_str(), 1);
    }
    void Unset(const std::string& name)
    {
        Save(name);
        unsetenv(name.c_str());
    }

private:
    void Save(const std::string& name)
    {
        if (m_saved.count(name))
            return;
        const char* old = std::getenv(name.c_str());
        m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }

    TempDir m_dir;
    std::map<std::string, std::optional<std::string>> m_saved;
};
