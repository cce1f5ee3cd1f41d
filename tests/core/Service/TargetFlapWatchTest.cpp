#include "BrevantCore/Service/TargetFlapWatch.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using BrevantCore::TargetEndpoint;
using BrevantCore::TargetFlapWatch;
using Verdict = TargetFlapWatch::Verdict;

namespace {

struct FlapCase {
    const char* name;
    // One letter a lookup answer: A, B and C are three targets.
    std::string answers;
    std::vector<Verdict> verdicts;
};

void PrintTo(const FlapCase& row, std::ostream* out)
{
    *out << row.name;
}

TargetEndpoint target(char letter)
{
    return TargetEndpoint("192.0.2." + std::to_string(letter - 'A' + 10), 3260);
}

class TargetFlapWatchTest : public testing::TestWithParam<FlapCase> {};

TEST_P(TargetFlapWatchTest, MovesAreFollowedAndSwingsWaitUntilTheServerSettles)
{
    const auto& row = GetParam();
    TargetFlapWatch watch;
    std::vector<Verdict> verdicts;
    for (const char letter : row.answers) {
        verdicts.push_back(watch.observe(target(letter)));
    }
    EXPECT_EQ(verdicts, row.verdicts);
}

constexpr auto F = Verdict::follow;
constexpr auto Began = Verdict::beganFlapping;
constexpr auto Flap = Verdict::flapping;
constexpr auto Settled = Verdict::settled;

INSTANTIATE_TEST_SUITE_P(
    Answers, TargetFlapWatchTest,
    testing::Values(FlapCase{"Steady", "AAAAA", {F, F, F, F, F}},
                    // Every move to a new target is followed, however close together.
                    FlapCase{"MovesOnward", "AABBCC", {F, F, F, F, F, F}},
                    // One episode for a server that alternates, however long it goes on.
                    FlapCase{"Alternating", "ABABABAB", {F, F, Began, Flap, Flap, Flap, Flap, Flap}},
                    // Three equal answers in a row end it, on either target.
                    FlapCase{"SettlesOnTheOther", "ABABBB", {F, F, Began, Flap, Flap, Settled}},
                    FlapCase{"SettlesBack", "ABAAA", {F, F, Began, Flap, Settled}},
                    // After settling, a swing is a new episode; one move is only a move.
                    FlapCase{"SecondEpisode",
                             "ABAAAB"
                             "A",
                             {F, F, Began, Flap, Settled, F, Began}},
                    FlapCase{"MoveAfterSettling", "ABAAABBB", {F, F, Began, Flap, Settled, F, F, F}},
                    // A return beyond the answers looked back on is a move, not a swing.
                    FlapCase{"ReturnLongAfter", "ABBBBA", {F, F, F, F, F, F}},
                    FlapCase{"ThreeTargets", "ABCA", {F, F, F, Began}}),
    [](const testing::TestParamInfo<FlapCase>& row) { return std::string(row.param.name); });

TEST(TargetFlapWatchReset, ForgetsTheEpisodeAndTheAnswers)
{
    TargetFlapWatch watch;
    for (const char letter : std::string("ABA")) {
        watch.observe(target(letter));
    }
    ASSERT_TRUE(watch.inEpisode());
    EXPECT_EQ(watch.recentTargets(), (std::vector<TargetEndpoint>{target('A'), target('B')}));
    watch.reset();
    EXPECT_FALSE(watch.inEpisode());
    EXPECT_EQ(watch.observe(target('B')), Verdict::follow);
    EXPECT_EQ(watch.observe(target('A')), Verdict::follow);
}

} // namespace
