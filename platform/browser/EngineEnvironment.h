#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the environment may ask of the web engine before it starts, and what the program lets
// through: the engine's sandbox stays on unless Qt's own switch turns it off, and no debugging
// endpoint is opened for other local users to read the player's pages through. Plain logic;
// ApplyEngineEnvironment applies it to this process.
namespace browser {

inline constexpr const char* kDisableSandboxVariable = "QTWEBENGINE_DISABLE_SANDBOX";
inline constexpr const char* kRemoteDebuggingVariable = "QTWEBENGINE_REMOTE_DEBUGGING";
inline constexpr const char* kChromiumFlagsVariable = "QTWEBENGINE_CHROMIUM_FLAGS";

// The engine's variables as the process found them; nothing for one that is not set.
struct EngineVariables
{
    bool root = false; // the effective user is root
    std::optional<std::string> disableSandbox;
    std::optional<std::string> remoteDebugging;
    std::optional<std::string> chromiumFlags;
};

// The engine's switches as Qt splits QTWEBENGINE_CHROMIUM_FLAGS: at spaces, with a pair of
// double quotes around a part that holds spaces (the quotes are not kept).
std::vector<std::string> SplitChromiumFlags(std::string_view flags);

// The flags without the switches that open a debugging endpoint (--remote-debugging-port,
// --remote-debugging-pipe and --remote-debugging-address, with or without a value, after one
// dash or two), as Qt splits them. removed lists the dropped ones in their order; when nothing
// is dropped, flags is the value as it was.
struct CleanedFlags
{
    std::string flags;
    std::vector<std::string> removed;
};
CleanedFlags WithoutRemoteDebugging(std::string_view flags);

// What start-up does with the engine's variables.
struct EngineStart
{
    bool refused = false;           // root without Qt's sandbox switch: the process ends, status 1
    std::vector<std::string> lines; // said on standard error, in this order
    bool unsetRemoteDebugging = false;
    // The new value of the flags variable when it changes; nullopt with changeFlags: removed.
    bool changeFlags = false;
    std::optional<std::string> chromiumFlags;
};
EngineStart DecideEngineStart(const EngineVariables& variables, std::string_view programName);

// The lines, for the tests.
std::string RootRefusedLine(std::string_view programName);
std::string SandboxOffLine();
std::string RemoteDebuggingIgnoredLine(const std::vector<std::string>& ignored);

// Reads the engine's variables and changes them as DecideEngineStart says. When the process is
// to end with status 1 (before any window and before the engine starts), says why on standard
// error and gives nothing; otherwise gives the lines to say once the program runs. Call first in
// main, before any thread is started.
std::optional<std::vector<std::string>> ApplyEngineEnvironment(std::string_view programName);

} // namespace browser
