/*
 * Replays a table of exit times against a fresh backoff object per row and compares the whole list
 * of pauses it returns. The object carries state from one exit to the next, so the times in a row
 * must be fed in order.
 */
#include "BrevantCore/Service/RevivalBackoff.h"

#include <gtest/gtest.h>
#include <vector>

using BrevantCore::RevivalBackoff;
using std::chrono::milliseconds;

namespace {

struct BackoffCase {
    const char* name;
    milliseconds pace;
    // When each end happens, counted from the first.
    std::vector<milliseconds> exitsAt;
    // One expected pause for each entry of exitsAt, in the same order.
    std::vector<milliseconds> pauses;
};

// GoogleTest finds this by argument-dependent lookup, so it must share the namespace of
// BackoffCase.
void PrintTo(const BackoffCase& row, std::ostream* out)
{
    *out << row.name;
}

class RevivalBackoffTest : public testing::TestWithParam<BackoffCase> {};

TEST_P(RevivalBackoffTest, PausesGrowOnlyWhileTheForwarderKeepsDyingSoon)
{
    const auto& row = GetParam();
    RevivalBackoff backoff;
    // An hour past the clock's epoch, so the first exit, at offset 0, is not a default-constructed
    // time point.
    const auto origin = RevivalBackoff::Clock::time_point() + std::chrono::hours(1);
    std::vector<milliseconds> pauses;
    for (const auto at : row.exitsAt) {
        pauses.push_back(backoff.pauseAfterExit(origin + at, row.pace));
    }
    EXPECT_EQ(pauses, row.pauses);
}

using ms = milliseconds;

// A run lasts from the previous exit plus its pause to the next exit. In the third case the exit
// at 700 pauses 1000, so the revival is at 1700 and the exit at 7000 ends a run of 5300, longer
// than the pace of 5000: the pause drops to 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, RevivalBackoffTest,
    testing::Values(BackoffCase{"FirstEndAtOnce", ms(60000), {ms(0)}, {ms(0)}},
                    // Each end comes right after the revival before it.
                    BackoffCase{"DyingAtEveryStartDoublesToThePace",
                                ms(5000),
                                {ms(0), ms(10), ms(520), ms(1530), ms(3540), ms(7550), ms(12560)},
                                {ms(0), ms(500), ms(1000), ms(2000), ms(4000), ms(5000), ms(5000)}},
                    BackoffCase{"RunningForAPaceStartsAfresh",
                                ms(5000),
                                {ms(0), ms(100), ms(700), ms(7000)},
                                {ms(0), ms(500), ms(1000), ms(0)}},
                    BackoffCase{"TenSecondsOfRunningAreEnoughAtALongPace",
                                ms(60000),
                                {ms(0), ms(100), ms(700), ms(11700)},
                                {ms(0), ms(500), ms(1000), ms(0)}},
                    BackoffCase{
                        "APaceBelowTheFirstPauseCapsIt", ms(300), {ms(0), ms(100)}, {ms(0), ms(300)}}),
    [](const testing::TestParamInfo<BackoffCase>& row) { return std::string(row.param.name); });

} // namespace
