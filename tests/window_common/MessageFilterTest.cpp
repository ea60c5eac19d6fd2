/*
 * Checks the decisions that the launcher's and the game window's message filters take, each from a
 * table with one message per row. Small builders make the key and mouse messages, and others make
 * the expected game decisions, so that a row shows only what sets it apart. The launcher's answer
 * depends on the message alone; the game window's also depends on a GameWindowState. Decisions are
 * compared whole, so a flag that a row leaves unset is checked to be false as well.
 */
#include "window_common/MessageFilter.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace message_filter {

// Readable failures for the decision tables.
void PrintTo(const GameDecision& d, std::ostream* os)
{
    *os << "{handled " << d.handled << ", obtain " << d.obtainActiveObject << ", pass "
        << d.passToActiveObject << ", action " << static_cast<int>(d.action) << ", debug line "
        << d.writeDebugLine << "}";
}

// Must stay in the decision's own namespace: gtest finds it by argument-dependent lookup.
void PrintTo(const LauncherDecision& d, std::ostream* os)
{
    *os << "{handled " << d.handled << ", refresh " << d.refreshPortal << "}";
}

} // namespace message_filter

namespace {

using namespace message_filter;

// Inputs for the rows that check ordinary messages: a left press, a right release and letters with
// no shortcut of their own.
constexpr std::uint32_t WM_LBUTTONDOWN = 0x201;
constexpr std::uint32_t WM_RBUTTONUP = 0x205;
constexpr std::uint32_t VK_M = 0x4D;
constexpr std::uint32_t VK_A = 0x41;

// The third value is the transition bit, clear for a press and set for a release. The last two,
// the target inside the browser and the routing, stay false until Routed sets them.
Message KeyDown(std::uint32_t key, bool ctrl = false)
{
    return {WM_KEYDOWN, key, false, ctrl, false, false};
}
Message KeyUp(std::uint32_t key, bool ctrl = false)
{
    return {WM_KEYUP, key, true, ctrl, false, false};
}
// Works on its own copy and sets both flags together. The rows that aim a key at the page without
// routing it spell the message out instead.
Message Routed(Message message)
{
    message.targetInsideBrowser = true;
    message.routed = true;
    return message;
}
// The key and the key flags stay zero; only the message number and whether the target lies inside
// the browser vary.
Message Mouse(std::uint32_t number, bool insideBrowser)
{
    return {number, 0, false, false, insideBrowser, false};
}

struct LauncherCase
{
    const char* name;
    Message message;
    bool handled;
    // Defaults to false so that only the F5 rows need to name it.
    bool refreshPortal = false;

    friend void PrintTo(const LauncherCase& c, std::ostream* os) { *os << c.name; }
};

class LauncherAEMessageTest : public testing::TestWithParam<LauncherCase>
{
};

TEST_P(LauncherAEMessageTest, Handles)
{
    const auto& c = GetParam();
    EXPECT_EQ(LauncherAEMessage(c.message), (LauncherDecision{c.handled, c.refreshPortal}));
}

// Keys are decided alike wherever they are aimed, but right-button and context-menu messages are
// handled only over the page. Ctrl+N needs a true press: with the transition bit set, even
// WM_KEYDOWN is left alone. Ctrl makes no difference to F5.
const LauncherCase kLauncherCases[] = {
    {"CtrlN", KeyDown(VK_N, true), true},
    {"CtrlNAimedAtThePage", {WM_KEYDOWN, VK_N, false, true, true, false}, true},
    {"PlainN", KeyDown(VK_N), false},
    {"CtrlWithAnotherLetter", KeyDown(VK_M, true), false},
    {"CtrlNReleased", KeyUp(VK_N, true), false},
    {"CtrlNPressWithTransitionBit", {WM_KEYDOWN, VK_N, true, true, false, false}, false},
    {"F5", KeyDown(VK_F5), true, true},
    {"F5AimedAtThePage", {WM_KEYDOWN, VK_F5, false, false, true, false}, true, true},
    {"CtrlF5", KeyDown(VK_F5, true), true, true},
    {"F5Released", KeyUp(VK_F5), false},
    {"F9", KeyDown(VK_F9), false},
    {"RightButtonDownOverThePage", Mouse(WM_RBUTTONDOWN, true), true},
    {"RightDoubleClickOverThePage", Mouse(WM_RBUTTONDBLCLK, true), true},
    {"NonClientRightButtonDownOverThePage", Mouse(WM_NCRBUTTONDOWN, true), true},
    {"NonClientRightDoubleClickOverThePage", Mouse(WM_NCRBUTTONDBLCLK, true), true},
    {"ContextMenuOverThePage", Mouse(WM_CONTEXTMENU, true), true},
    {"RightButtonDownElsewhere", Mouse(WM_RBUTTONDOWN, false), false},
    {"RightDoubleClickElsewhere", Mouse(WM_RBUTTONDBLCLK, false), false},
    {"NonClientRightButtonDownElsewhere", Mouse(WM_NCRBUTTONDOWN, false), false},
    {"NonClientRightDoubleClickElsewhere", Mouse(WM_NCRBUTTONDBLCLK, false), false},
    {"ContextMenuElsewhere", Mouse(WM_CONTEXTMENU, false), false},
    {"RightButtonUpOverThePage", Mouse(WM_RBUTTONUP, true), false},
    {"LeftButtonDownOverThePage", Mouse(WM_LBUTTONDOWN, true), false},
    {"SystemCommand", Mouse(WM_SYSCOMMAND, false), false},
};

INSTANTIATE_TEST_SUITE_P(Messages, LauncherAEMessageTest, testing::ValuesIn(kLauncherCases),
                         CaseName());

struct GameCase
{
    const char* name;
    Message message;
    GameWindowState window;
    GameDecision expected;

    friend void PrintTo(const GameCase& c, std::ostream* os) { *os << c.name; }
};

// A game is running in the visible window; its browser is idle and no in-place object is held.
constexpr GameWindowState kPlaying{true, true, false, false};
// This state and the three after it each differ from kPlaying in one field: hidden, busy, object
// held, no game running.
constexpr GameWindowState kHidden{true, false, false, false};
constexpr GameWindowState kBusy{true, true, true, false};
constexpr GameWindowState kHeld{true, true, false, true};
constexpr GameWindowState kBeforeGame{false, true, false, false};

// The in-place object is left alone and no debug line is written; Passed adds the object's two
// flags where a row expects them.
GameDecision Handled(GameAction action = GameAction::None)
{
    return {true, false, false, action, false};
}
GameDecision NotHandled(GameAction action = GameAction::None)
{
    return {false, false, false, action, false};
}
// The routed key press reaches the in-place object, or only obtains it.
GameDecision Passed(GameDecision decision, bool passKey = true)
{
    // The handled flag and the action are kept as given, so Passed(NotHandled()) describes a key
    // that reaches the object and still goes on to normal processing.
    decision.obtainActiveObject = true;
    decision.passToActiveObject = passKey;
    return decision;
}

class GameAEMessageTest : public testing::TestWithParam<GameCase>
{
};

TEST_P(GameAEMessageTest, Decides)
{
    const auto& c = GetParam();
    EXPECT_EQ(GameAEMessage(c.message, c.window), c.expected);
}

// A routed key press is handled even when nothing else happens, as with a letter while the browser
// is busy or the object is already held. In kPlaying it also obtains the object: a letter is
// passed on, Backspace, Left and Right only obtain it, and Enter and Escape are passed but not
// handled. F9 acts only with a game running, hiding a visible window and restoring a hidden one.
// Without a game it has no action, so the result is NotHandled when unrouted but Handled when
// routed.
const GameCase kGameCases[] = {
    {"CtrlNOutsideThePage", KeyDown(VK_N, true), kPlaying, Handled()},
    {"CtrlNInThePage", Routed(KeyDown(VK_N, true)), kPlaying, Passed(Handled())},
    {"CtrlNInTheBusyPage", Routed(KeyDown(VK_N, true)), kBusy, Handled()},
    {"CtrlNBeforeAnyGame", KeyDown(VK_N, true), kBeforeGame, Handled()},
    {"PlainNOutsideThePage", KeyDown(VK_N), kPlaying, NotHandled()},
    {"LetterInThePage", Routed(KeyDown(VK_A)), kPlaying, Passed(Handled())},
    {"LetterInTheBusyPage", Routed(KeyDown(VK_A)), kBusy, Handled()},
    {"LetterOnceTheObjectIsHeld", Routed(KeyDown(VK_A)), kHeld, Handled()},
    {"BackspaceInThePage", Routed(KeyDown(VK_BACK)), kPlaying, Passed(Handled(), false)},
    {"LeftInThePage", Routed(KeyDown(VK_LEFT)), kPlaying, Passed(Handled(), false)},
    {"RightInThePage", Routed(KeyDown(VK_RIGHT)), kPlaying, Passed(Handled(), false)},
    {"EnterInThePage", Routed(KeyDown(VK_RETURN)), kPlaying, Passed(NotHandled())},
    {"EscapeInThePage", Routed(KeyDown(VK_ESCAPE)), kPlaying, Passed(NotHandled())},
    {"EnterOutsideThePage", KeyDown(VK_RETURN), kPlaying, NotHandled()},
    {"F5InThePage", Routed(KeyDown(VK_F5)), kHeld, Handled(GameAction::RefreshGame)},
    {"F5OutsideThePage", KeyDown(VK_F5), kPlaying, Handled(GameAction::RefreshGame)},
    {"CtrlF5", KeyDown(VK_F5, true), kPlaying, Handled(GameAction::RefreshGame)},
    {"F5BeforeAnyGame", KeyDown(VK_F5), kBeforeGame, Handled(GameAction::RefreshGame)},
    {"F9WhileVisible", KeyDown(VK_F9), kPlaying, Handled(GameAction::HideToTray)},
    {"F9WhileHidden", KeyDown(VK_F9), kHidden, Handled(GameAction::RestoreFromTray)},
    {"F9InThePage", Routed(KeyDown(VK_F9)), kHeld, Handled(GameAction::HideToTray)},
    {"F9BeforeAnyGame", KeyDown(VK_F9), kBeforeGame, NotHandled()},
    {"F9BeforeAnyGameKeepsTheRouting",
     Routed(KeyDown(VK_F9)),
     {false, true, false, true},
     Handled()},
    {"F5Released", KeyUp(VK_F5), kPlaying, NotHandled()},
    {"F9Released", KeyUp(VK_F9), kPlaying, NotHandled()},
    {"CtrlNReleased", KeyUp(VK_N, true), kPlaying, NotHandled()},
    {"RightButtonDownOverThePage", Mouse(WM_RBUTTONDOWN, true), kPlaying, Handled()},
    {"RightDoubleClickOverThePage", Mouse(WM_RBUTTONDBLCLK, true), kPlaying, Handled()},
    {"NonClientRightButtonDownOverThePage", Mouse(WM_NCRBUTTONDOWN, true), kPlaying, Handled()},
    {"NonClientRightDoubleClickOverThePage", Mouse(WM_NCRBUTTONDBLCLK, true), kPlaying, Handled()},
    {"ContextMenuOverThePage", Mouse(WM_CONTEXTMENU, true), kPlaying, Handled()},
    {"RightButtonDownElsewhere", Mouse(WM_RBUTTONDOWN, false), kPlaying, NotHandled()},
    {"ContextMenuElsewhere", Mouse(WM_CONTEXTMENU, false), kPlaying, NotHandled()},
    {"LeftButtonDownOverThePage", Mouse(WM_LBUTTONDOWN, true), kPlaying, NotHandled()},
    {"SystemCommand",
     Mouse(WM_SYSCOMMAND, false),
     kPlaying,
     {false, false, false, GameAction::None, true}},
};

INSTANTIATE_TEST_SUITE_P(Messages, GameAEMessageTest, testing::ValuesIn(kGameCases), CaseName());

// The SystemCommand row above checks only that a debug line is asked for; this test fixes its
// text.
TEST(GameAEMessage, DebugLineIsTheTwoCharactersOfTheSystemCommand)
{
    // The escapes keep the expected text independent of the encoding in which the source is read.
    EXPECT_EQ(kSystemCommandDebugLine, u"\u8c03\u8bd5");
}

} // namespace
