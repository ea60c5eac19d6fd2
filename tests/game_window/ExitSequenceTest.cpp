/*
 * Runs the exit sequence against recording doubles of the game window, the tip window and the
 * desktop, and compares the steps it took with an expected log. The doubles share one Recorder,
 * which logs their steps in order and can throw from a chosen one. The fixture creates the
 * Recorder first, because the doubles keep references to it, and Run hands everything to the
 * sequence. Expected logs are mostly pieced together from kNormalPath and kFailurePath: the normal
 * steps up to the one that went wrong, then the failure path.
 */
#include "game_window/ExitSequence.h"

#include "platform/codepage/LegacyCodePage.h"
#include "platform/codepage/Utf8.h"
#include "platform/desktop/FakeDesktopServices.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// One log for the game window, the tip window and the desktop, in the order their steps ran.
// A step may be told to fail, the first time it runs or every time; the game window's
// TipDelayTicks shows up in the log once it has changed.
class Recorder
{
public:
    std::string failingStep;
    bool failsEveryTime = false;
    // Not the first value of the game window's: the sequence's write shows.
    std::int32_t tipDelayTicks = 0;
    Log log;

    void Step(const std::string& step)
    {
        // The delay is changed by a plain write that no call reports, so the change is noticed at
        // the next step and logged ahead of it. A write with no step after it never reaches the
        // log.
        if (tipDelayTicks != m_delaySeen) {
            m_delaySeen = tipDelayTicks;
            log.push_back("TipDelayTicks = " + std::to_string(tipDelayTicks));
        }
        // Logged before it can throw, so a failing step still appears in the log as its last entry
        // so far.
        log.push_back(step);
        if (step != failingStep)
            return;
        // Cleared before the throw, so that the same step succeeds when the failure path runs it
        // again.
        if (!failsEveryTime)
            failingStep.clear();
        throw std::runtime_error("failed: " + step);
    }

private:
    // Members are initialised in the order of their declaration, so this must stay below
    // tipDelayTicks to start with its value.
    std::int32_t m_delaySeen = tipDelayTicks;
};

class RecordingWindow : public exit_sequence::GameWindowSteps
{
public:
    explicit RecordingWindow(Recorder& recorder) : m_r(recorder) {}

    bool answerYes = true;
    std::u16string askedText, askedCaption;

    bool AskYesNo(std::u16string_view text, std::u16string_view caption) override
    {
        // Copied, because the views need not outlive the call and the test reads the texts after
        // the sequence has ended.
        askedText = text;
        askedCaption = caption;
        m_r.Step("AskYesNo");
        return answerYes;
    }
    void StopBrowser() override { m_r.Step("StopBrowser"); }
    void CloseWindow() override { m_r.Step("CloseWindow"); }
    void NavigateBlank() override { m_r.Step("NavigateBlank"); }
    void HideTrayIcon() override { m_r.Step("HideTrayIcon"); }
    void EnableTimer1() override { m_r.Step("game EnableTimer1"); }
    void StopLocalServer() override { m_r.Step("StopLocalServer"); }
    void EndProcess() override { m_r.Step("EndProcess"); }

private:
    Recorder& m_r;
};

class RecordingTip : public tip_window::CloseTip
{
public:
    explicit RecordingTip(Recorder& recorder) : m_r(recorder) {}

    // The size is fixed, as the positions in the expected logs are worked out from 350 x 133.
    // Asking for it is not logged as a step.
    std::int32_t Width() const override { return 350; }
    std::int32_t Height() const override { return 133; }
    void SetLeft(std::int32_t left) override { m_r.Step("tip SetLeft " + std::to_string(left)); }
    void SetTop(std::int32_t top) override { m_r.Step("tip SetTop " + std::to_string(top)); }
    void ChooseTipArrow(bool fitsRight, bool fitsBelow) override
    {
        // Both flags go into the entry's text, so comparing logs also checks which way the arrow
        // points.
        m_r.Step(std::string("tip ChooseTipArrow ") + (fitsRight ? "right" : "left") + " " +
                 (fitsBelow ? "below" : "above"));
    }
    void EnableTimer1() override { m_r.Step("tip EnableTimer1"); }

private:
    Recorder& m_r;
};

class RecordingDesktop : public desktop::FakeDesktopServices
{
public:
    explicit RecordingDesktop(Recorder& recorder) : FakeDesktopServices({'/', 0, ""}), m_r(recorder)
    {
    }

    desktop::DesktopToggle ToggleDesktop() override
    {
        // Comes before the base class's call: a step told to fail throws without reaching it. A
        // toggle that merely returns Failed is still logged as a step that ran.
        m_r.Step("ToggleDesktop");
        return FakeDesktopServices::ToggleDesktop();
    }
    std::vector<desktop::DesktopIcon> DesktopIcons() override
    {
        m_r.Step("DesktopIcons");
        return FakeDesktopServices::DesktopIcons();
    }

private:
    Recorder& m_r;
};

const std::u16string kName = u"Korvalin 游戏";

// Under a 40-pixel panel at the top of a 1920 x 1080 screen.
const desktop::ScreenRect kWorkArea{0, 40, 1920, 1040};

class ExitSequenceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_recorder = std::make_unique<Recorder>();
        m_window = std::make_unique<RecordingWindow>(*m_recorder);
        m_tip = std::make_unique<RecordingTip>(*m_recorder);
        m_desktop = std::make_unique<RecordingDesktop>(*m_recorder);
        // Two icons carry the name, so the normal path also shows that the first of them, at (20,
        // 10), is taken and that the other label before it is passed over.
        m_desktop->icons = {{u"Other", 300, 300}, {kName, 20, 10}, {kName, 600, 600}};
    }
    void Run(std::u16string_view name = kName)
    {
        // The delay is bound by reference: the sequence's write must land in the recorder, where
        // Step and the tests look for it. The tip's place beside an icon follows from the plain
        // size 1920 x 1040; without an icon it follows from kWorkArea with its origin.
        exit_sequence::RunExitSequence(*m_window, *m_tip, *m_desktop,
                                       {name, 1920, 1040, m_recorder->tipDelayTicks, kWorkArea});
    }
    Log& Logged() { return m_recorder->log; }

    // Declared ahead of the doubles that refer to it, so it is destroyed after them.
    std::unique_ptr<Recorder> m_recorder;
    std::unique_ptr<RecordingWindow> m_window;
    std::unique_ptr<RecordingTip> m_tip;
    std::unique_ptr<RecordingDesktop> m_desktop;
};

// The whole sequence for the icon at (20, 10) on a 1920 x 1040 work area.
const Log kNormalPath = {
    "AskYesNo",          "StopBrowser",     "CloseWindow",   "ToggleDesktop",
    "DesktopIcons",      "tip SetLeft 70",  "tip SetTop 60", "tip ChooseTipArrow right below",
    "TipDelayTicks = 2", "NavigateBlank",   "HideTrayIcon",  "game EnableTimer1",
    "tip EnableTimer1",  "StopLocalServer",
};

// These steps run even where the guarded part has already done them, so a log may hold
// NavigateBlank or HideTrayIcon twice. EndProcess comes last, after the server has been stopped.
const Log kFailurePath = {"NavigateBlank", "HideTrayIcon", "StopLocalServer", "EndProcess"};

TEST_F(ExitSequenceTest, ConfirmedRunsEveryStepInOrderAndLeavesTheProcessToTheTip)
{
    Run();
    EXPECT_EQ(Logged(), kNormalPath);
    EXPECT_EQ(m_window->askedText, u"亲，确定要退出游戏吗？");
    EXPECT_EQ(m_window->askedCaption, u"呜呜呜。。。");
    EXPECT_EQ(m_recorder->tipDelayTicks, 2);
    EXPECT_EQ(m_desktop->desktopToggles, 1);
}

TEST_F(ExitSequenceTest, AnswerNoChangesNothing)
{
    m_window->answerYes = false;
    Run();
    EXPECT_EQ(Logged(), Log{"AskYesNo"});
    // No step follows the question, so a changed delay would not show in the log and is checked by
    // itself.
    EXPECT_EQ(m_recorder->tipDelayTicks, 0);
    EXPECT_EQ(m_desktop->desktopToggles, 0);
}

// As on fluxbox: the desktop cannot be shown there, and the tip comes over the windows.
TEST_F(ExitSequenceTest, SessionWithoutShowDesktopStillGetsTheTipAndTheCountDown)
{
    m_desktop->desktopToggle = desktop::DesktopToggle::NotOffered;
    Run();
    // The log is the same as when the desktop was shown: a mode that is not offered does not count
    // as a failure.
    EXPECT_EQ(Logged(), kNormalPath);
    EXPECT_EQ(m_recorder->tipDelayTicks, 2);
}

TEST_F(ExitSequenceTest, DesktopThatFailsToShowTakesTheFailurePathWithoutATip)
{
    m_desktop->desktopToggle = desktop::DesktopToggle::Failed;
    Run();
    // The first four entries end with ToggleDesktop, which reported its failure by its result and
    // did not throw. The icons are never read, and the delay stays 0.
    Log expected(kNormalPath.begin(), kNormalPath.begin() + 4);
    expected.insert(expected.end(), kFailurePath.begin(), kFailurePath.end());
    EXPECT_EQ(Logged(), expected);
    EXPECT_EQ(m_recorder->tipDelayTicks, 0);
}

// Takes WithParamInterface and not TestWithParam, which would bring in testing::Test a second time
// beside the fixture's own.
class FailingGuardedStepTest : public ExitSequenceTest,
                               public testing::WithParamInterface<const char*>
{
};

// Every step of the guarded part that fails abandons the rest of it for the failure path; the
// server's stop that failed is tried again there.
TEST_P(FailingGuardedStepTest, AbandonsTheRestForTheFailurePath)
{
    m_recorder->failingStep = GetParam();
    Run();
    // The failing step is logged before it throws, so the expected prefix includes it. For
    // NavigateBlank, at index 9, ten entries are kept and the failure path follows, starting with
    // NavigateBlank again. The delay's entry is in the prefix only for steps that come after it.
    auto failed = std::find(kNormalPath.begin(), kNormalPath.end(), GetParam());
    // Stops here if the parameter is no entry of the normal path, as failed + 1 would then step
    // past the end.
    ASSERT_NE(failed, kNormalPath.end());
    Log expected(kNormalPath.begin(), failed + 1);
    expected.insert(expected.end(), kFailurePath.begin(), kFailurePath.end());
    EXPECT_EQ(Logged(), expected);
}

INSTANTIATE_TEST_SUITE_P(Steps, FailingGuardedStepTest,
                         testing::Values("ToggleDesktop", "DesktopIcons", "tip SetLeft 70",
                                         "tip SetTop 60", "tip ChooseTipArrow right below",
                                         "NavigateBlank", "HideTrayIcon", "game EnableTimer1",
                                         "tip EnableTimer1", "StopLocalServer"),
                         [](const auto& row) {
                             // Test names may hold only letters, digits and underscores, so the
                             // spaces are dropped: "tip SetLeft 70" becomes "tipSetLeft70". The
                             // results must stay distinct from each other.
                             std::string name;
                             for (char c : std::string(row.param))
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     name += c;
                             return name;
                         });

TEST_F(ExitSequenceTest, FailureOfTheLastStepStopsTheServerTwice)
{
    // Fails once only: the first stop throws, the second one on the failure path succeeds, and so
    // EndProcess is reached.
    m_recorder->failingStep = "StopLocalServer";
    Run();
    EXPECT_EQ(std::count(Logged().begin(), Logged().end(), "StopLocalServer"), 2);
    EXPECT_EQ(Logged().back(), "EndProcess");
}

class FailingUnguardedStepTest : public ExitSequenceTest,
                                 public testing::WithParamInterface<const char*>
{
};

// Before the guarded part an error goes to the application, with nothing undone or ended.
TEST_P(FailingUnguardedStepTest, IsPassedOnWithoutTheFailurePath)
{
    m_recorder->failingStep = GetParam();
    EXPECT_THROW(Run(), std::runtime_error);
    EXPECT_EQ(Logged().back(), GetParam());
    EXPECT_EQ(m_desktop->desktopToggles, 0);
}

// These are the entries of kNormalPath before ToggleDesktop, where the guarded part begins. A step
// that moves across that border has to change lists here as well.
INSTANTIATE_TEST_SUITE_P(Steps, FailingUnguardedStepTest,
                         testing::Values("AskYesNo", "StopBrowser", "CloseWindow"));

TEST_F(ExitSequenceTest, ErrorOnTheFailurePathIsPassedOn)
{
    // The failed toggle leads to the failure path without using up failingStep, so HideTrayIcon
    // throws there, on its first run.
    m_desktop->desktopToggle = desktop::DesktopToggle::Failed;
    m_recorder->failingStep = "HideTrayIcon";
    EXPECT_THROW(Run(), std::runtime_error);
    EXPECT_EQ(Logged().back(), "HideTrayIcon");
}

TEST_F(ExitSequenceTest, ServerThatFailsToStopTwiceIsPassedOnWithoutEndingTheProcess)
{
    m_recorder->failingStep = "StopLocalServer";
    // Without this the first throw would clear failingStep, and the second stop would succeed.
    m_recorder->failsEveryTime = true;
    EXPECT_THROW(Run(), std::runtime_error);
    // The whole normal path is expected because the failing step is its last entry. The failure
    // path then breaks off at the second stop, before EndProcess.
    Log expected = kNormalPath;
    expected.insert(expected.end(), {"NavigateBlank", "HideTrayIcon", "StopLocalServer"});
    EXPECT_EQ(Logged(), expected);
}

struct PlacementCase
{
    const char* name;
    std::vector<desktop::DesktopIcon> icons;
    Log placement; // what the sequence does to the tip window before TipDelayTicks
};

void PrintTo(const PlacementCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlacementTest : public ExitSequenceTest, public testing::WithParamInterface<PlacementCase>
{
};

TEST_P(PlacementTest, PutsTheTipWhereItsArrowPoints)
{
    m_desktop->icons = GetParam().icons;
    Run();
    // Entries 5 to 7 of the normal path are the tip's placement and are replaced by the row's own;
    // entry 8 is the delay. A step added to or taken from kNormalPath shifts these offsets, and
    // those in the other tests that count entries.
    Log expected(kNormalPath.begin(), kNormalPath.begin() + 5);
    expected.insert(expected.end(), GetParam().placement.begin(), GetParam().placement.end());
    expected.insert(expected.end(), kNormalPath.begin() + 8, kNormalPath.end());
    EXPECT_EQ(Logged(), expected);
}

// In the first row the tip fits neither way: 1800 + 50 - 350 = 1500 and 950 + 50 - 133 = 867. In
// the second, 1521 + 50 + 350 is one pixel over 1920, so only the horizontal side flips. Without
// an icon the top is 40 + 1040 - 133 = 947.
const PlacementCase kPlacementCases[] = {
    {"FirstOfTwoSameLabels",
     {{kName, 1800, 950}, {kName, 20, 10}},
     {"tip SetLeft 1500", "tip SetTop 867", "tip ChooseTipArrow left above"}},
    {"LabelThatDiffersInCaseIsNotTheIcon",
     {{u"korvalin 游戏", 20, 10}, {kName, 1521, 10}},
     {"tip SetLeft 1221", "tip SetTop 60", "tip ChooseTipArrow left below"}},
    // Not found: the tip's bottom-right corner on the work area's, its arrow pointing there; the
    // panel at the top moves that corner down to the screen's bottom edge.
    {"NoIcons", {}, {"tip SetLeft 1570", "tip SetTop 947", "tip ChooseTipArrow left above"}},
    {"NoIconWithTheLabel",
     {{u"Korvalin", 20, 10}, {u"Korvalin 游戏 ", 20, 10}},
     {"tip SetLeft 1570", "tip SetTop 947", "tip ChooseTipArrow left above"}},
};

INSTANTIATE_TEST_SUITE_P(Icons, PlacementTest, testing::ValuesIn(kPlacementCases), CaseName());

// A name formed through the legacy code page matches a label only in that label's legacy form.
TEST_F(ExitSequenceTest, FindsTheIconThroughItsLegacyLabel)
{
    const std::u16string label = u"开始游戏😀";
    const auto name = codepage::FromLegacy(codepage::ToLegacy(label));
    // Guards the test's premise: if the code page held the whole label, the name would match it
    // directly and the legacy form would go untested.
    ASSERT_NE(name, label);
    m_desktop->icons = {{label, 20, 857}};
    Run(name);
    EXPECT_EQ(Logged().at(5), "tip SetLeft 70");
    // 857 + 50 = 907, and 907 + 133 is exactly 1040, so the tip still fits below the anchor.
    EXPECT_EQ(Logged().at(6), "tip SetTop 907");
}

} // namespace
