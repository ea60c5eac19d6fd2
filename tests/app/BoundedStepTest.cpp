#include "app/BoundedStep.h"

#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(BoundedStep, AStepDoneWithinTheBoundReturns)
{
    int runs = 0;
    RunBounded([&] { ++runs; }, 2s);
    EXPECT_EQ(runs, 1);
}

TEST(BoundedStep, AnErrorOfTheStepIsPassedOn)
{
    EXPECT_THROW(RunBounded([] { throw std::runtime_error("step failed"); }, 2s),
                 std::runtime_error);
}

// A step that hangs ends the process with exit status 0 once the bound has passed.
TEST(BoundedStep, AStepThatHangsEndsTheProcessWithZero)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RunBounded([] { std::this_thread::sleep_for(1h); }, 200ms);
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
