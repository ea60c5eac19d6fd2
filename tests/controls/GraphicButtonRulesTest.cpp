/*
 * Checks the pointer rules of a picture button as plain functions, with no window involved. Three
 * tables drive three parameterized suites: the click rule alone, the reaction to one event, and
 * the reactions to a series of events. ReactTo receives just the event, the handler flag and the
 * picture size, so the series also show that no reaction depends on an earlier event: a release
 * clicks even without a press before it.
 */
#include "controls/GraphicButtonRules.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

using graphic_button::MouseButton;
using graphic_button::PictureSize;
using graphic_button::PointerEvent;
using graphic_button::PointerKind;
using graphic_button::Reaction;
using graphic_button::ReactTo;
using graphic_button::ReleaseClicks;
using graphic_button::Skin;

constexpr PictureSize kTipClose{35, 34};
constexpr PictureSize kClearCache{91, 28};
// Even a picture without pixels leaves one clickable point, because both far edges count as
// inside: (0, 0) clicks, while (1, 0) and (0, 1) do not.
constexpr PictureSize kEmpty{0, 0};

struct ClickCase
{
    const char* name;
    MouseButton button;
    bool hasHandler;
    // Measured from the button's top-left corner; negative values lie left of it or above it.
    int x, y;
    // The size of the normal picture bounds the click area; the size of the control plays no part
    // in the rule.
    PictureSize normal;
    bool clicks;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the type
// it prints. Without it a failing case is shown as raw bytes.
void PrintTo(const ClickCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReleaseClicksTest : public testing::TestWithParam<ClickCase>
{
};

TEST_P(ReleaseClicksTest, FollowsTheClickRule)
{
    const auto& c = GetParam();
    EXPECT_EQ(ReleaseClicks(c.button, c.hasHandler, c.x, c.y, c.normal), c.clicks);
}

// Both far edges are inclusive. With the 35 x 34 picture a release at (35, 34) still clicks, while
// x = 36 or y = 35 does not. The near edges stop at 0, so -1 is outside.
const ClickCase kClickCases[] = {
    {"TopLeftCorner", MouseButton::Left, true, 0, 0, kTipClose, true},
    {"OnePixelBeyondBothFarEdges", MouseButton::Left, true, 35, 34, kTipClose, true},
    {"Inside", MouseButton::Left, true, 17, 20, kTipClose, true},
    {"TwoPixelsBeyondRightEdge", MouseButton::Left, true, 36, 10, kTipClose, false},
    {"LeftOfTheButton", MouseButton::Left, true, -1, 10, kTipClose, false},
    {"TwoPixelsBelowBottomEdge", MouseButton::Left, true, 10, 35, kTipClose, false},
    {"AboveTheButton", MouseButton::Left, true, 10, -1, kTipClose, false},
    {"FarOutside", MouseButton::Left, true, 200, 200, kTipClose, false},
    {"RightButtonInside", MouseButton::Right, true, 17, 20, kTipClose, false},
    {"OtherButtonInside", MouseButton::Other, true, 17, 20, kTipClose, false},
    {"NoHandler", MouseButton::Left, false, 17, 20, kTipClose, false},
    {"ClearCacheLeftEdge", MouseButton::Left, true, 0, 14, kClearCache, true},
    {"ClearCacheAtPictureWidth", MouseButton::Left, true, 91, 14, kClearCache, true},
    {"ClearCacheOnePastPictureWidth", MouseButton::Left, true, 92, 14, kClearCache, false},
    {"ClearCacheLastColumnOfControl", MouseButton::Left, true, 114, 14, kClearCache, false},
    {"ClearCacheAtPictureHeight", MouseButton::Left, true, 40, 28, kClearCache, true},
    {"ClearCacheOnePastPictureHeight", MouseButton::Left, true, 40, 29, kClearCache, false},
    {"EmptyPictureAtOrigin", MouseButton::Left, true, 0, 0, kEmpty, true},
    {"EmptyPictureOneRight", MouseButton::Left, true, 1, 0, kEmpty, false},
    {"EmptyPictureOneDown", MouseButton::Left, true, 0, 1, kEmpty, false},
    {"EmptyPictureInsideAnyControl", MouseButton::Left, true, 25, 25, kEmpty, false},
};

// The row's name becomes part of the test's name, so names must be unique within a table and hold
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(Rule, ReleaseClicksTest, testing::ValuesIn(kClickCases),
                         [](const auto& row) { return std::string(row.param.name); });

PointerEvent Enter()
{
    return {PointerKind::Enter};
}
PointerEvent Leave()
{
    return {PointerKind::Leave};
}
// The default point (10, 10) lies inside the 35 x 34 picture used by the reaction tests, so a row
// has to give a point only when it wants to be outside or at an edge.
PointerEvent Press(MouseButton button = MouseButton::Left, int x = 10, int y = 10)
{
    return {PointerKind::Press, button, x, y};
}
PointerEvent Release(MouseButton button = MouseButton::Left, int x = 10, int y = 10)
{
    return {PointerKind::Release, button, x, y};
}

struct ReactionCase
{
    const char* name;
    PointerEvent event;
    bool hasHandler;
    // The skin to draw, or nullopt when the picture on screen stays as it is, followed by whether
    // the handler is to be called.
    Reaction expected;
};
void PrintTo(const ReactionCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReactToTest : public testing::TestWithParam<ReactionCase>
{
};

TEST_P(ReactToTest, DrawsAndClicks)
{
    const auto& c = GetParam();
    EXPECT_EQ(ReactTo(c.event, c.hasHandler, kTipClose), c.expected);
}

// Press and release are not symmetric: a right press draws nothing, yet a right release draws
// Over. Position matters for the click alone, so a left press at (-5, 90) still draws Down and a
// left release at (36, 10) still draws Over.
const ReactionCase kReactionCases[] = {
    {"EnterDrawsOver", Enter(), true, {Skin::Over, false}},
    {"LeaveDrawsNormal", Leave(), true, {Skin::Normal, false}},
    {"LeftPressDrawsDown", Press(), true, {Skin::Down, false}},
    {"LeftPressOutsideDrawsDown", Press(MouseButton::Left, -5, 90), true, {Skin::Down, false}},
    {"RightPressDrawsNothing", Press(MouseButton::Right), true, {std::nullopt, false}},
    {"OtherPressDrawsNothing", Press(MouseButton::Other), true, {std::nullopt, false}},
    {"LeftReleaseInsideDrawsOverAndClicks", Release(), true, {Skin::Over, true}},
    {"LeftReleaseWithoutHandlerOnlyDrawsOver", Release(), false, {Skin::Over, false}},
    {"RightReleaseDrawsOverOnly", Release(MouseButton::Right), true, {Skin::Over, false}},
    {"LeftReleaseOutsideDrawsOverOnly",
     Release(MouseButton::Left, 36, 10),
     true,
     {Skin::Over, false}},
};

INSTANTIATE_TEST_SUITE_P(Events, ReactToTest, testing::ValuesIn(kReactionCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct SequenceCase
{
    const char* name;
    std::vector<PointerEvent> events;
    // Can be shorter than the list of events, since an event that draws nothing adds no entry.
    std::vector<Skin> drawn;
    int clicks;
};
void PrintTo(const SequenceCase& c, std::ostream* os)
{
    *os << c.name;
}

class PointerSequenceTest : public testing::TestWithParam<SequenceCase>
{
};

TEST_P(PointerSequenceTest, DrawsInOrderAndClicksAsOften)
{
    const auto& c = GetParam();
    std::vector<Skin> drawn;
    int clicks = 0;
    for (const auto& event : c.events) {
        // The handler flag is fixed to true, so a missing click in these rows comes from the
        // button or the position.
        const auto reaction = ReactTo(event, true, kTipClose);
        if (reaction.draw)
            drawn.push_back(*reaction.draw);
        clicks += reaction.click ? 1 : 0;
    }
    // Comparing whole vectors checks the order and the number of drawings together.
    EXPECT_EQ(drawn, c.drawn);
    EXPECT_EQ(clicks, c.clicks);
}

// In the right-button row three events give two drawings: Enter draws Over, the press draws
// nothing and the release draws Over again. In the row that presses at (60, 60) and releases at
// (5, 5), the release point alone decides, which gives one click.
const SequenceCase kSequenceCases[] = {
    {"EnterPressReleaseLeave",
     {Enter(), Press(), Release(), Leave()},
     {Skin::Over, Skin::Down, Skin::Over, Skin::Normal},
     1},
    {"PressLeaveReleaseFarOutside",
     {Press(), Leave(), Release(MouseButton::Left, 200, 200)},
     {Skin::Down, Skin::Normal, Skin::Over},
     0},
    {"ReleaseWithoutPressClicks", {Release()}, {Skin::Over}, 1},
    {"RightPressAndRelease",
     {Enter(), Press(MouseButton::Right), Release(MouseButton::Right)},
     {Skin::Over, Skin::Over},
     0},
    {"PressOutsideReleaseInsideClicks",
     {Press(MouseButton::Left, 60, 60), Release(MouseButton::Left, 5, 5)},
     {Skin::Down, Skin::Over},
     1},
    {"TwoClicks",
     {Enter(), Press(), Release(), Press(), Release()},
     {Skin::Over, Skin::Down, Skin::Over, Skin::Down, Skin::Over},
     2},
};

INSTANTIATE_TEST_SUITE_P(Sequences, PointerSequenceTest, testing::ValuesIn(kSequenceCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
