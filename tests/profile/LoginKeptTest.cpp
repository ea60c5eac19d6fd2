// A login made a moment before the player quits is there at the next start, whichever way the
// program ends: the engine writes its cookie store on its own only about every 30 s.
#include "profile/ProfileSession.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

using namespace std::chrono_literals;

enum class Ending
{
    TipCountDown,   // the close tip counts down and ends the process with exit(0)
    TipCloseButton, // its close button does, at once
    FailurePath,    // showing the desktop fails and the exit sequence ends it with exit(0)
    LauncherClose,  // the launcher's close button ends the message loop
};

struct EndingCase
{
    const char* name;
    Ending ending;
};

void PrintTo(const EndingCase& ending, std::ostream* out)
{
    *out << ending.name;
}

class LoginKept : public ProfileSession, public ::testing::WithParamInterface<EndingCase>
{
};

TEST_P(LoginKept, ThroughAQuickQuit)
{
    const Ending ending = GetParam().ending;
    const bool stay = ending == Ending::LauncherClose;
    ServeLogin("quick-1", stay);
    StartProgram(ending == Ending::FailurePath ? KORVALIN_BINARY_DIR "/failing_desktop_korvalin"
                                               : std::string());
    WaitUntilLoggedIn();
    switch (ending) {
    case Ending::TipCountDown:
        QuitWithTheCross();
        ExpectEndWithZero(20s);
        break;
    case Ending::TipCloseButton:
        QuitWithTheCross();
        ClickTheTipsCloseButton();
        ExpectEndWithZero(10s);
        break;
    case Ending::FailurePath:
        QuitWithTheCross();
        ExpectEndWithZero(10s);
        break;
    case Ending::LauncherClose:
        CloseTheLauncher();
        ExpectEndWithZero(10s);
        break;
    }
    if (HasFatalFailure())
        return;

    ServeLogin("quick-2", stay);
    StartProgram();
    EXPECT_TRUE(StartedLoggedIn("quick-1"));
}

const EndingCase kEndings[] = {
    {"TipCountDown", Ending::TipCountDown},
    {"TipCloseButton", Ending::TipCloseButton},
    {"FailurePath", Ending::FailurePath},
    {"LauncherClose", Ending::LauncherClose},
};

INSTANTIATE_TEST_SUITE_P(Endings, LoginKept, ::testing::ValuesIn(kEndings), CaseName());

class LoginKeptAtTheQuit : public ProfileSession
{
};

// The engine writes the cookie store out and closes it once its network thread has run after
// the profile has gone. On a busy machine that thread may not have run by the time the engine's
// shutdown ends its work, and the login would be lost: the quit waits for the store. Here the
// thread runs again 0.8 s after the click, long after a quit that does not wait has ended and
// well within the wait's bound.
TEST_F(LoginKeptAtTheQuit, WhenTheEnginesNetworkThreadRunsLast)
{
    ServeLogin("late-1");
    StartProgram();
    WaitUntilLoggedIn();
    ASSERT_TRUE(SlowTheEnginesNetworkThread());
    QuitWithTheCross();
    ClickTheTipsCloseButton([this] { RestoreTheEnginesNetworkThreadAfter(800ms); });
    ExpectEndWithZero(10s);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(ProgramOutput().find("was still being written"), std::string::npos)
        << ProgramOutput();

    StartProgram();
    EXPECT_TRUE(StartedLoggedIn("late-1"));
}

} // namespace
