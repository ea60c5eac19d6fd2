/*
 * Checks two rules that need no clock or browser: how long to wait before a page is loaded again,
 * and when a page's dialogs stop being shown. The delay depends just on the number of attempts
 * made. The dialog counter keeps state, so its cases are sequences of steps played in order
 * against one counter, with the times passed in.
 */
#include "platform/browser/RecoveryRules.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using browser::DialogCounter;
using browser::RetryDelayMs;

struct RetryCase
{
    const char* name;
    int attemptsMade;
    int delayMs;
};

// The delay starts at 2000 ms and doubles with each attempt up to 30000: after three attempts it
// is 16000, and after four 32000 is cut to 30000. The row with a million attempts guards against a
// doubling that overflows before the cap applies.
const RetryCase kRetryCases[] = {
    {"FirstRetry", 0, 2000},
    {"Second", 1, 4000},
    {"Third", 2, 8000},
    {"Fourth", 3, 16000},
    {"FifthReachesTheCap", 4, 30000},
    {"Later", 9, 30000},
    {"ManyLater", 1000000, 30000},
    {"NegativeCountsAsNone", -1, 2000},
};

class RetryDelay : public testing::TestWithParam<RetryCase>
{
};

TEST_P(RetryDelay, GrowsToThirtySeconds)
{
    EXPECT_EQ(RetryDelayMs(GetParam().attemptsMade), GetParam().delayMs);
}

// The row's name becomes part of the test's name, so it has to be unique in its table and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Attempts, RetryDelay, testing::ValuesIn(kRetryCases),
                         [](const auto& row) { return std::string(row.param.name); });

// One step of a page's dialogs: a dialog opened at a time (and whether it is shown), its close,
// or a new document.
struct DialogStep
{
    enum Kind
    {
        Open,
        Close,
        NewDocument
    } kind;
    // Milliseconds on a time line of the case's own; not read for NewDocument.
    long long atMs = 0;
    bool shown = false; // for Open
};

struct DialogCase
{
    const char* name;
    std::vector<DialogStep> steps;
};

using S = DialogStep;

// What counts is the gap from the last close to the next opening. Below 3000 ms the dialog is in a
// row with the one before, and the fourth in a row is refused. An opening at 3030 after a close at
// 30 is exactly 3000 apart and starts again at one, so 3050 and 3070 are shown and 3090 is not.
// Once refused, dialogs stay refused even at 600000, until a new document. Refused openings have
// no close step.
const DialogCase kDialogCases[] = {
    {"OneDialog", {{S::Open, 0, true}, {S::Close, 5000}}},
    {"ThreeInARowAreShownTheFourthIsNot",
     {{S::Open, 0, true},
      {S::Close, 100},
      {S::Open, 110, true},
      {S::Close, 200},
      {S::Open, 210, true},
      {S::Close, 300},
      {S::Open, 310, false},
      {S::Open, 320, false}}},
    {"SuppressedStaysSuppressedAfterAPause",
     {{S::Open, 0, true},
      {S::Close, 1},
      {S::Open, 2, true},
      {S::Close, 3},
      {S::Open, 4, true},
      {S::Close, 5},
      {S::Open, 6, false},
      {S::Open, 600000, false}}},
    {"DialogsFarApartAreAllShown",
     {{S::Open, 0, true},
      {S::Close, 100},
      {S::Open, 3100, true},
      {S::Close, 3200},
      {S::Open, 6200, true},
      {S::Close, 6300},
      {S::Open, 9300, true},
      {S::Close, 9400},
      {S::Open, 12400, true}}},
    {"JustUnderTheGapCountsInARow",
     {{S::Open, 0, true},
      {S::Close, 0},
      {S::Open, 2999, true},
      {S::Close, 2999},
      {S::Open, 5998, true},
      {S::Close, 5998},
      {S::Open, 8997, false}}},
    {"APauseStartsTheCountAfresh",
     {{S::Open, 0, true},
      {S::Close, 10},
      {S::Open, 20, true},
      {S::Close, 30},
      {S::Open, 3030, true},
      {S::Close, 3040},
      {S::Open, 3050, true},
      {S::Close, 3060},
      {S::Open, 3070, true},
      {S::Close, 3080},
      {S::Open, 3090, false}}},
    {"ANewDocumentShowsDialogsAgain",
     {{S::Open, 0, true},
      {S::Close, 1},
      {S::Open, 2, true},
      {S::Close, 3},
      {S::Open, 4, true},
      {S::Close, 5},
      {S::Open, 6, false},
      {S::NewDocument},
      {S::Open, 7, true},
      {S::Close, 8},
      {S::Open, 9, true}}},
    {"TheTimeTheBoxStaysOpenDoesNotCount",
     {{S::Open, 0, true},
      {S::Close, 60000},
      {S::Open, 60001, true},
      {S::Close, 120000},
      {S::Open, 120001, true},
      {S::Close, 180000},
      {S::Open, 180001, false}}},
};

class Dialogs : public testing::TestWithParam<DialogCase>
{
};

TEST_P(Dialogs, AreSuppressedAfterAFewInARow)
{
    DialogCounter counter;
    int step = 0;
    for (const auto& s : GetParam().steps) {
        // Names the failing step by its index from 0, since a case may hold several openings.
        SCOPED_TRACE(step++);
        switch (s.kind) {
        case S::Open:
            EXPECT_EQ(counter.Opens(s.atMs), s.shown) << "opened at " << s.atMs;
            break;
        case S::Close:
            counter.Closed(s.atMs);
            break;
        case S::NewDocument:
            counter.NewDocument();
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, Dialogs, testing::ValuesIn(kDialogCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
