/*
 * Changes the test process's own environment, which children started meanwhile inherit by default.
 * Set and Unset first save what the variable held, and the destructor puts it back.
 */
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

// Environment variables set or cleared for the life of the object, then put back.
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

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
        // Only the value from before the first change counts: if X was 1 and is set to 2 and then
        // 3, the destructor restores 1.
        if (m_saved.count(name))
            return;
        const char* old = std::getenv(name.c_str());
        // Copied because a later setenv may invalidate the pointer. An empty optional marks a
        // variable that did not exist, which is then removed rather than left empty.
        m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }

    std::map<std::string, std::optional<std::string>> m_saved;
};
