/*
 * Starts a forwarder on the harness's fakes, marks its process as ended, lets one further event
 * happen, and then calls reviveForwarder with that first process's pid. The events are rows of a
 * table run through a single parameterised test. The log is deleted and the launch and lookup
 * counts are read after the event, so the expectations measure the revival call alone.
 */
#include "core/Service/ControllerHarness.h"

#include <gtest/gtest.h>

// A forwarder of ours that ended on its own comes back through reviveForwarder, on the
// target it served and without a lookup, but only while forwarding is wanted and only for
// the forwarder that is still ours.

namespace {

using BrevantCore::ServiceStatus;
using BrevantTest::ControllerHarness;
using Lines = std::vector<std::string>;

enum class Then { nothing, userStopped, alreadyReplaced, stillRunning };

struct RevivalCase {
    const char* name;
    Then then;
    bool revives;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RevivalCase for failures to show the row's name.
void PrintTo(const RevivalCase& row, std::ostream* out)
{
    *out << row.name;
}

class ServiceControllerRevivalTest : public testing::TestWithParam<RevivalCase>,
                                     protected ControllerHarness {};

TEST_P(ServiceControllerRevivalTest, BringsBackOnlyAWantedForwarderThatIsStillOurs)
{
    const auto& row = GetParam();
    loadWith(config());
    resolver->answer("192.0.2.10", 3260);
    ASSERT_EQ(controller->start().status, ServiceStatus::running);
    const auto first = launcher->processes.at(0);
    first->running = false; // ended on its own
    switch (row.then) {
    case Then::userStopped:
        controller->stop();
        break;
    // The second start launches another process, so the pid handed to reviveForwarder below is no
    // longer that of the current forwarder.
    case Then::alreadyReplaced:
        controller->start();
        break;
    case Then::stillRunning:
        first->running = true;
        break;
    case Then::nothing:
        break;
    }
    // Drops the lines written by the starts and the stop, so that a call which declines to revive
    // has to leave logLines() empty.
    std::filesystem::remove(logFile);
    const auto launchesBefore = launcher->commands.size();
    const auto lookupsBefore = resolver->lookupCount();

    const auto snapshot = controller->reviveForwarder(first->processIdentifier());
    if (row.revives) {
        // The fake launcher's pids count up from 4000: the first start got 4000, so the revived
        // process is 4001.
        EXPECT_EQ(logLines(), (Lines{"socat exited unexpectedly [PID=4000]: starting it again",
                                     "socat started [PID=4001]: 127.0.0.1:18082 -> 192.0.2.10:3260"}));
        EXPECT_EQ(snapshot.status, ServiceStatus::running);
        EXPECT_EQ(launcher->commands.size(), launchesBefore + 1);
        EXPECT_EQ(resolver->lookupCount(), lookupsBefore) << "a revival waits for no lookup";
    } else {
        EXPECT_EQ(logLines(), Lines{});
        EXPECT_EQ(launcher->commands.size(), launchesBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ServiceControllerRevivalTest,
                         testing::Values(RevivalCase{"EndedWhileWanted", Then::nothing, true},
                                         RevivalCase{"UserStoppedMeanwhile", Then::userStopped, false},
                                         RevivalCase{"AlreadyReplaced", Then::alreadyReplaced, false},
                                         RevivalCase{"StillRunning", Then::stillRunning, false}),
                         [](const testing::TestParamInfo<RevivalCase>& row) {
                             return std::string(row.param.name);
                         });

} // namespace
