/*
 * Checks the arrow layout chosen for each combination of the two fit flags. In the expected
 * layouts exactly one of the four booleans is set, a different one per row.
 */
#include "tip_window/TipArrow.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

using tip_arrow::TipArrowLayout;

struct ArrowCase
{
    const char* name;
    bool fitsRight, fitsBelow;
    TipArrowLayout expected;
};

void PrintTo(const ArrowCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChooseTipArrowTest : public testing::TestWithParam<ArrowCase>
{
};

TEST_P(ChooseTipArrowTest, LeavesTheArrowOnTheAnchorAndMovesTheCloseButtonAway)
{
    const auto& c = GetParam();
    EXPECT_EQ(tip_arrow::ChooseTipArrow(c.fitsRight, c.fitsBelow), c.expected);
}

// The last number follows fitsRight alone: 290 when it is true, 20 when it is false, whatever
// fitsBelow says.
const ArrowCase kArrowCases[] = {
    {"RightAndBelow", true, true, {true, false, false, false, 290}},
    {"RightAndAbove", true, false, {false, false, false, true, 290}},
    {"LeftAndBelow", false, true, {false, true, false, false, 20}},
    {"LeftAndAbove", false, false, {false, false, true, false, 20}},
};

INSTANTIATE_TEST_SUITE_P(Corners, ChooseTipArrowTest, testing::ValuesIn(kArrowCases), CaseName());

} // namespace
