/*
 * Replays scripted pointer sequences against game::PressToMove and checks at which step, if at
 * all, Moved reports that the move loop should start. The test body feeds the steps of a case in
 * order to one fresh object and collects the index of each step where Moved returned true. That
 * list is compared with the case's one expected index or with an empty list, so a second start
 * within a case fails as well.
 */
#include "window_common/PressToMove.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using game::kMoveStartDistance;

// One thing the pointer does.
struct Step
{
    enum Kind
    {
        Press,
        Move,
        Release,
    } kind;
    std::int32_t x = 0, y = 0;
    bool held = true; // for a move: whether the left button is down with it
};

Step PressAt(std::int32_t x, std::int32_t y)
{
    return {Step::Press, x, y};
}
Step MoveTo(std::int32_t x, std::int32_t y, bool held = true)
{
    return {Step::Move, x, y, held};
}
const Step kRelease{Step::Release};

struct PressCase
{
    const char* name;
    std::vector<Step> steps;
    std::optional<std::size_t> startsAt; // the step at which the loop starts; none: never

    friend void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }
};

class PressToMoveTest : public testing::TestWithParam<PressCase>
{
};

TEST_P(PressToMoveTest, StartsTheLoopOnlyOnceThePointerHasGoneWithTheButtonHeld)
{
    game::PressToMove press;
    std::vector<std::size_t> starts;
    const auto& steps = GetParam().steps;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        switch (steps[i].kind) {
        case Step::Press:
            press.Press(steps[i].x, steps[i].y);
            break;
        case Step::Move:
            if (press.Moved(steps[i].x, steps[i].y, steps[i].held))
                starts.push_back(i);
            break;
        case Step::Release:
            press.Release();
            break;
        }
    }
    const auto expected = GetParam().startsAt ? std::vector<std::size_t>{*GetParam().startsAt}
                                              : std::vector<std::size_t>{};
    EXPECT_EQ(starts, expected);
    // Applies to sequences that end in a release: by then the object must have stopped waiting. It
    // reads steps.back(), so a case needs at least one step.
    EXPECT_FALSE(press.Waiting() && steps.back().kind == Step::Release);
}

// The slow-drag case also has fixed offsets of 1 and 2, which must stay below d for its start to
// fall on step 3.
constexpr std::int32_t d = kMoveStartDistance;

// The jitter case goes d - 1 on both axes without starting, so the axes are judged separately and
// not added up. Distance counts from the press point, not along the path: d - 1 out and back again
// starts nothing, and the start comes at step 3, d to the left.
const PressCase kPressCases[] = {
    // xdotool click: down and up with nothing between.
    {"ATapIsAClick", {PressAt(100, 100), kRelease}, std::nullopt},
    {"TheMoveAfterATapStartsNothing",
     {PressAt(100, 100), kRelease, MoveTo(300, 300, false), MoveTo(400, 400)},
     std::nullopt},
    {"AClickWithAJitterIsAClick",
     {PressAt(100, 100), MoveTo(100 + d - 1, 100 - d + 1), kRelease},
     std::nullopt},
    {"ADragRightStarts", {PressAt(100, 100), MoveTo(100 + d, 100)}, 1},
    {"ADragUpStarts", {PressAt(100, 100), MoveTo(100, 100 - d)}, 1},
    {"ASlowDragStartsWhenFarEnough",
     {PressAt(100, 100), MoveTo(101, 100), MoveTo(102, 101), MoveTo(100 + d, 101),
      MoveTo(120, 101)},
     3},
    {"BackToThePressStillCountsTheWayOut",
     {PressAt(100, 100), MoveTo(100 + d - 1, 100), MoveTo(100, 100), MoveTo(100 - d, 100)},
     3},
    {"AMoveWithTheButtonUpEndsThePress",
     {PressAt(100, 100), MoveTo(100 + d, 100, false), MoveTo(100 + 2 * d, 100)},
     std::nullopt},
    {"StartsOncePerPress", {PressAt(100, 100), MoveTo(200, 100), MoveTo(300, 100), kRelease}, 1},
    {"ASecondPressStartsAgain",
     {PressAt(100, 100), kRelease, PressAt(10, 10), MoveTo(10, 10 + d)},
     3},
    {"OnAMonitorLeftOfThePrimary", {PressAt(-1900, -50), MoveTo(-1900 - d, -50)}, 1},
    {"AMoveWithoutPressStartsNothing", {MoveTo(100, 100), MoveTo(200, 200)}, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Pointer, PressToMoveTest, testing::ValuesIn(kPressCases), CaseName());

} // namespace
