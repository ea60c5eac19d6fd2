/*
 * Decides from four facts, the effective user and three environment variables, whether the engine
 * may start and which debugging settings are taken from it. ApplyEngineEnvironment reads the
 * facts, DecideEngineStart turns them into a plan without touching the environment, and the plan
 * is then carried out. The flags text is split into arguments, filtered by switch name and joined
 * again. The environment has to be changed before the engine reads it.
 */
#include "platform/browser/EngineEnvironment.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <utility>

namespace browser {
namespace {

// The engine's switches that open a DevTools endpoint. The address one only says where the
// port listens, but is dropped with it.
constexpr std::array<std::string_view, 3> kDebuggingSwitches = {
    "remote-debugging-port", "remote-debugging-pipe", "remote-debugging-address"};

// The switch's name as the engine reads it on this system: after "--" or "-", up to '='.
std::string_view SwitchName(std::string_view argument)
{
    // "--remote-debugging-port=9222" gives "remote-debugging-port"; an argument without a dash
    // gives an empty name, which matches no switch. The result points into the argument's own text
    // and lives no longer than that.
    if (argument.starts_with("--"))
        argument.remove_prefix(2);
    else if (argument.starts_with('-'))
        argument.remove_prefix(1);
    else
        return {};
    return argument.substr(0, argument.find('='));
}

bool OpensDebugging(std::string_view argument)
{
    const auto name = SwitchName(argument);
    for (const auto debugging : kDebuggingSwitches)
        if (name == debugging)
            return true;
    return false;
}

// One switch as Qt's split gives it back: quoted when it holds a space.
std::string Joinable(const std::string& argument)
{
    // The split drops every quote character, so an argument never holds one itself and can be
    // wrapped without escaping. An empty argument needs the quotes too, or it would vanish in the
    // joined text.
    if (argument.empty() || argument.find(' ') != std::string::npos)
        return '"' + argument + '"';
    return argument;
}

std::optional<std::string> Variable(const char* name)
{
    // A variable that is set but empty comes back as an empty string, not as nullopt; the sandbox
    // decision depends on that difference.
    if (const char* value = std::getenv(name))
        return std::string(value);
    return std::nullopt;
}

} // namespace

std::vector<std::string> SplitChromiumFlags(std::string_view flags)
{
    std::vector<std::string> arguments;
    std::string argument;
    // inArgument is kept apart from the text so that a run of spaces yields nothing while ""
    // between spaces yields an empty argument. For example, --a "--b=x y"  --c gives three
    // arguments, the second being --b=x y. A quote left open takes in the rest of the text, spaces
    // included.
    bool inArgument = false, quoted = false;
    for (char c : flags) {
        if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if (c == ' ' && !quoted) {
            if (inArgument)
                arguments.push_back(std::exchange(argument, {}));
            inArgument = false;
        } else {
            argument += c;
            inArgument = true;
        }
    }
    if (!argument.empty())
        arguments.push_back(argument);
    return arguments;
}

CleanedFlags WithoutRemoteDebugging(std::string_view flags)
{
    CleanedFlags cleaned;
    std::vector<std::string> kept;
    for (auto& argument : SplitChromiumFlags(flags))
        (OpensDebugging(argument) ? cleaned.removed : kept).push_back(std::move(argument));
    // With nothing to remove, the text goes back exactly as it came, with its own quoting and
    // spacing.
    if (cleaned.removed.empty()) {
        cleaned.flags = flags;
        return cleaned;
    }
    for (const auto& argument : kept)
        cleaned.flags += (cleaned.flags.empty() ? "" : " ") + Joinable(argument);
    return cleaned;
}

std::string RootRefusedLine(std::string_view programName)
{
    return std::string(programName) +
           ": not started as root: the web engine cannot keep its sandbox for the root user, so "
           "any page could take the machine; start it as an ordinary user, or set " +
           kDisableSandboxVariable + "=1 to run it without the sandbox all the same";
}

std::string SandboxOffLine()
{
    return std::string("Engine sandbox off：") + kDisableSandboxVariable +
           " is set; web pages run without the engine's sandbox";
}

std::string RemoteDebuggingIgnoredLine(const std::vector<std::string>& ignored)
{
    std::string line = "Remote debugging ignored：";
    for (std::size_t i = 0; i < ignored.size(); ++i)
        line += (i ? ", " : "") + ignored[i];
    return line + "; the engine opens no debugging endpoint";
}

EngineStart DecideEngineStart(const EngineVariables& variables, std::string_view programName)
{
    EngineStart start;
    // Qt turns the sandbox off when its switch is set at all, whatever the value.
    if (variables.root && !variables.disableSandbox) {
        // A refusal returns before the debugging variables are looked at, so its one line is the
        // only one.
        start.refused = true;
        start.lines.push_back(RootRefusedLine(programName));
        return start;
    }
    if (variables.disableSandbox)
        start.lines.push_back(SandboxOffLine());

    std::vector<std::string> ignored;
    if (variables.remoteDebugging) {
        start.unsetRemoteDebugging = true;
        ignored.push_back(std::string(kRemoteDebuggingVariable));
    }
    if (variables.chromiumFlags) {
        auto cleaned = WithoutRemoteDebugging(*variables.chromiumFlags);
        if (!cleaned.removed.empty()) {
            // changeFlags with no chromiumFlags means that the variable is to be unset: this
            // happens when the debugging switches were all it held.
            start.changeFlags = true;
            if (!cleaned.flags.empty())
                start.chromiumFlags = std::move(cleaned.flags);
            // Only the switch's name is reported, without its value, and with two dashes even if
            // it was written with one.
            for (auto& removed : cleaned.removed)
                ignored.push_back("--" + std::string(SwitchName(removed)) + " in " +
                                  kChromiumFlagsVariable);
        }
    }
    if (!ignored.empty())
        start.lines.push_back(RemoteDebuggingIgnoredLine(ignored));
    return start;
}

std::optional<std::vector<std::string>> ApplyEngineEnvironment(std::string_view programName)
{
    // The effective user counts, so a program that runs with root's rights through its file mode
    // is treated as root.
    const EngineVariables variables{::geteuid() == 0, Variable(kDisableSandboxVariable),
                                    Variable(kRemoteDebuggingVariable),
                                    Variable(kChromiumFlagsVariable)};
    EngineStart start = DecideEngineStart(variables, programName);
    if (start.refused) {
        // The caller gets nullopt and no lines on a refusal, so they are printed here. An empty
        // list, in contrast, means a start with nothing to report.
        for (const auto& line : start.lines)
            std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
        return std::nullopt;
    }
    // Changing the environment while another thread reads it is undefined, so this belongs before
    // any threads are started.
    if (start.unsetRemoteDebugging)
        ::unsetenv(kRemoteDebuggingVariable);
    if (start.changeFlags) {
        if (start.chromiumFlags)
            ::setenv(kChromiumFlagsVariable, start.chromiumFlags->c_str(), 1);
        else
            ::unsetenv(kChromiumFlagsVariable);
    }
    return std::move(start.lines);
}

} // namespace browser
