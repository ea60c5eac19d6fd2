/*
 * Checks how the engine's environment is read before it starts: a flags value is split into
 * arguments, remote debugging switches are dropped from it, and a decision is made on whether to
 * start and which variables to change. The cleaning test leans on the splitter, comparing the
 * arguments of the value before and after. Rows for cleaning and for the decision each run as a
 * test of their own. Expected output lines come from the functions that word them, so the last
 * test is the one that pins the wording.
 */
#include "platform/browser/EngineEnvironment.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>

namespace {

using browser::CleanedFlags;
using browser::EngineStart;
using browser::EngineVariables;
using Strings = std::vector<std::string>;

struct SplitCase
{
    const char* name;
    const char* flags;
    Strings arguments;
};

// Only a space separates arguments here. A double quote switches quoting on or off wherever it
// stands and is itself dropped, so --user-agent="a b" gives the one argument --user-agent=a b. A
// quoted part counts even when empty, and an unclosed quote runs to the end of the value.
TEST(SplitChromiumFlags, SplitsAsQtDoes)
{
    const SplitCase cases[] = {
        {"Empty", "", {}},
        {"Spaces", "   ", {}},
        {"One", "--disable-gpu", {"--disable-gpu"}},
        {"SeveralSpaces", "  --a   --b ", {"--a", "--b"}},
        {"QuotedPartKeepsItsSpaces", "--user-agent=\"a b\" --c", {"--user-agent=a b", "--c"}},
        {"QuotesAnywhere", "\"--remote-debugging-port\"=9222", {"--remote-debugging-port=9222"}},
        {"TabIsNoSeparator", "--a\t--b", {"--a\t--b"}},
        {"EmptyQuotedPart", "\"\" --a", {"", "--a"}},
        {"UnclosedQuote", "--a=\"b c", {"--a=b c"}},
    };
    // The rows share one test, so the trace is what names the failing row; EXPECT_EQ lets the
    // later rows still run.
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(browser::SplitChromiumFlags(c.flags), c.arguments);
    }
}

struct FlagsCase
{
    const char* name;
    const char* flags;
    const char* cleaned; // the new value
    // Holds the dropped arguments as the splitter yields them, without quotes and in the order of
    // the input.
    Strings removed;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// row type. Without it a failure would print the raw bytes of the row.
void PrintTo(const FlagsCase& c, std::ostream* os)
{
    *os << c.name;
}

class WithoutRemoteDebuggingTest : public testing::TestWithParam<FlagsCase>
{
};

TEST_P(WithoutRemoteDebuggingTest, DropsTheEndpointSwitchesAndKeepsTheRest)
{
    const auto& c = GetParam();
    const CleanedFlags cleaned = browser::WithoutRemoteDebugging(c.flags);
    EXPECT_EQ(cleaned.flags, c.cleaned);
    EXPECT_EQ(cleaned.removed, c.removed);
    // What is left splits into the switches that were kept, none of them one to drop.
    EXPECT_TRUE(browser::WithoutRemoteDebugging(cleaned.flags).removed.empty());
    // Works out the expected arguments without the cleaned text: split the input, then erase what
    // was reported as removed. For --disable-gpu --remote-debugging-port=9222 --enable-logging
    // that leaves --disable-gpu and --enable-logging, which the cleaned value must split into as
    // well.
    auto kept = browser::SplitChromiumFlags(c.flags);
    std::erase_if(kept, [&](const auto& argument) {
        return std::find(c.removed.begin(), c.removed.end(), argument) != c.removed.end();
    });
    EXPECT_EQ(browser::SplitChromiumFlags(cleaned.flags), kept);
}

// A value with nothing to drop must come back character for character, double spaces and quotes
// included. Once something is dropped the rest is written anew, which is why --user-agent="a b"
// returns quoted as a whole: left bare, its space would split it in two. Names match exactly and
// in lower case, after one dash or two, with or without a value.
const FlagsCase kFlagsCases[] = {
    {"NothingToDropKeepsTheValueAsItWas",
     "  --disable-gpu  \"--x=a b\"",
     "  --disable-gpu  \"--x=a b\"",
     {}},
    {"Port", "--remote-debugging-port=9222", "", {"--remote-debugging-port=9222"}},
    {"PortAmongOthers",
     "--disable-gpu --remote-debugging-port=9222 --enable-logging",
     "--disable-gpu --enable-logging",
     {"--remote-debugging-port=9222"}},
    {"OneDash", "-remote-debugging-port=9222", "", {"-remote-debugging-port=9222"}},
    {"NoValue", "--remote-debugging-pipe", "", {"--remote-debugging-pipe"}},
    {"PipeWithValue", "--remote-debugging-pipe=cbor", "", {"--remote-debugging-pipe=cbor"}},
    {"Address",
     "--remote-debugging-address=0.0.0.0 --remote-debugging-port=1",
     "",
     {"--remote-debugging-address=0.0.0.0", "--remote-debugging-port=1"}},
    {"Quoted", "\"--remote-debugging-port=9222\" --a", "--a", {"--remote-debugging-port=9222"}},
    {"QuotedInTheMiddle", "--remote-\"debugging\"-port=9222", "", {"--remote-debugging-port=9222"}},
    {"KeptPartWithSpacesStaysOnePart",
     "--user-agent=\"a b\" --remote-debugging-port=1",
     "\"--user-agent=a b\"",
     {"--remote-debugging-port=1"}},
    // Names the engine reads as other switches are not its debugging endpoint.
    {"OtherNamesStay",
     "--remote-debugging-portal --remote-debugging --xremote-debugging-port=1",
     "--remote-debugging-portal --remote-debugging --xremote-debugging-port=1",
     {}},
    {"UpperCaseIsAnotherSwitch", "--Remote-Debugging-Port=1", "--Remote-Debugging-Port=1", {}},
    {"NotASwitch", "remote-debugging-port=1", "remote-debugging-port=1", {}},
};

// The row's name becomes part of the test's name, so it must be unique in the table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Flags, WithoutRemoteDebuggingTest, testing::ValuesIn(kFlagsCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct StartCase
{
    const char* name;
    // Filled by position in the rows: whether the user is root, then the sandbox switch, the
    // remote debugging variable and the Chromium flags. An empty optional means that the variable
    // is not set.
    EngineVariables variables;
    bool refused;
    Strings lines;
    bool unsetRemoteDebugging;
    bool changeFlags;
    // Has to be read together with changeFlags: no value means remove the variable when
    // changeFlags is true, and leave it alone when it is false.
    std::optional<std::string> chromiumFlags;
};

void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecideEngineStartTest : public testing::TestWithParam<StartCase>
{
};

TEST_P(DecideEngineStartTest, RefusesRootWithTheSandboxOnAndIgnoresDebugging)
{
    const auto& c = GetParam();
    // The program name must be the one kRefused is built with, since the lines are compared whole.
    const EngineStart start = browser::DecideEngineStart(c.variables, "korvalin");
    EXPECT_EQ(start.refused, c.refused);
    EXPECT_EQ(start.lines, c.lines);
    EXPECT_EQ(start.unsetRemoteDebugging, c.unsetRemoteDebugging);
    EXPECT_EQ(start.changeFlags, c.changeFlags);
    EXPECT_EQ(start.chromiumFlags, c.chromiumFlags);
}

// These strings must stay above kStartCases. Objects in one source file are initialized in order
// of definition, and the table copies them before main runs.
const std::string kRefused = browser::RootRefusedLine("korvalin");
const std::string kOff = browser::SandboxOffLine();
const std::string kVariableIgnored =
    browser::RemoteDebuggingIgnoredLine({"QTWEBENGINE_REMOTE_DEBUGGING"});

// A refusal stands alone: root without the switch gets one line, even with a debugging variable
// and a debugging flag set. Otherwise the sandbox line comes first, followed by a single line
// naming every ignored source. That line gives a switch without its value, so
// --remote-debugging-port=9222 is reported as --remote-debugging-port. A debugging variable that
// is set but empty still counts as set.
const StartCase kStartCases[] = {
    {"User", {false, {}, {}, {}}, false, {}, false, false, {}},
    {"UserWithTheSwitch", {false, "1", {}, {}}, false, {kOff}, false, false, {}},
    {"RootWithTheSwitch", {true, "1", {}, {}}, false, {kOff}, false, false, {}},
    // Qt reads the switch as set whatever its value.
    {"RootWithTheSwitchAtZero", {true, "0", {}, {}}, false, {kOff}, false, false, {}},
    {"RootWithoutTheSwitch", {true, {}, {}, {}}, true, {kRefused}, false, false, {}},
    {"RootWithOnlyTheEnginesOwnFlag",
     {true, {}, {}, "--no-sandbox"},
     true,
     {kRefused},
     false,
     false,
     {}},
    {"RootWithoutTheSwitchChangesNothingElse",
     {true, {}, "9222", "--remote-debugging-port=1"},
     true,
     {kRefused},
     false,
     false,
     {}},
    {"DebuggingVariable", {false, {}, "9222", {}}, false, {kVariableIgnored}, true, false, {}},
    {"DebuggingVariableEmpty", {false, {}, "", {}}, false, {kVariableIgnored}, true, false, {}},
    {"DebuggingFlagLeavesTheOtherFlags",
     {false, {}, {}, "--disable-gpu --remote-debugging-port=9222"},
     false,
     {browser::RemoteDebuggingIgnoredLine(
         {"--remote-debugging-port in QTWEBENGINE_CHROMIUM_FLAGS"})},
     false,
     true,
     "--disable-gpu"},
    {"OnlyDebuggingFlagsRemoveTheVariable",
     {true, "1", "127.0.0.1:9222", "--remote-debugging-pipe --remote-debugging-port=9"},
     false,
     {kOff,
      browser::RemoteDebuggingIgnoredLine(
          {"QTWEBENGINE_REMOTE_DEBUGGING", "--remote-debugging-pipe in QTWEBENGINE_CHROMIUM_FLAGS",
           "--remote-debugging-port in QTWEBENGINE_CHROMIUM_FLAGS"})},
     true,
     true,
     {}},
    {"OtherFlagsStayAsTheyWere", {false, {}, {}, "--disable-gpu"}, false, {}, false, false, {}},
};

INSTANTIATE_TEST_SUITE_P(Variables, DecideEngineStartTest, testing::ValuesIn(kStartCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(EngineEnvironmentLines, SayWhyAndHow)
{
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // line begins with the program's name.
    EXPECT_EQ(kRefused.rfind("korvalin: ", 0), 0u);
    EXPECT_NE(kRefused.find("root"), std::string::npos);
    EXPECT_NE(kRefused.find("QTWEBENGINE_DISABLE_SANDBOX=1"), std::string::npos);
    EXPECT_EQ(kRefused.find('\n'), std::string::npos);
    EXPECT_NE(kOff.find("QTWEBENGINE_DISABLE_SANDBOX"), std::string::npos);
    EXPECT_EQ(kVariableIgnored,
              "Remote debugging ignored：QTWEBENGINE_REMOTE_DEBUGGING; the engine opens no "
              "debugging endpoint");
}

} // namespace
