#include "core/Service/ControllerHarness.h"

#include <gtest/gtest.h>

// While a forwarder listens, the checks and the start that launches it also connect to the
// target: the target is unreachable only after failureThreshold failed probes in a row, the
// log says so once when it goes and once when it answers again, and the forwarder is left
// running all along.

namespace {

using BrevantCore::ServiceController;
using BrevantCore::ServiceSnapshot;
using BrevantCore::ServiceStatus;
using BrevantCore::TargetEndpoint;
using BrevantTest::ControllerHarness;
using BrevantTest::FakeConnectProbe;
using Lines = std::vector<std::string>;
using Outcome = BrevantCore::ConnectProbeResult::Outcome;

const std::string unreachableLine = "ERROR: Target unreachable: 192.0.2.10:3260 did not accept a connection "
                                    "(Connection refused) in 3 checks in a row; socat keeps listening";
const std::string reachableLine = "Target reachable again: 192.0.2.10:3260";

class ReachabilityTest : public testing::Test, protected ControllerHarness {
protected:
    // Our forwarder runs on 192.0.2.10:3260 with the given threshold; the start's probe
    // answered as told.
    ServiceSnapshot startForwarding(std::int64_t threshold, FakeConnectProbe::Result startProbe)
    {
        auto value = config();
        value.failureThreshold = threshold;
        loadWith(value);
        resolver->answer("192.0.2.10", 3260);
        targetProbe->setDefault(startProbe);
        const auto started = controller->start();
        EXPECT_EQ(started.status, ServiceStatus::running);
        return started;
    }
};

TEST_F(ReachabilityTest, UnreachableAfterTheThresholdThenReachableAgainWithOneLineEach)
{
    const auto started = startForwarding(3, FakeConnectProbe::refused());
    ASSERT_TRUE(started.targetReachability);
    EXPECT_TRUE(started.targetReachability->reachable) << "one failed probe is no verdict";
    EXPECT_EQ(started.targetReachability->failedProbes, 1);

    auto snapshot = controller->healthCheck();
    EXPECT_TRUE(snapshot.targetReachability->reachable);
    EXPECT_EQ(snapshot.targetReachability->failedProbes, 2);
    snapshot = controller->healthCheck();
    ASSERT_TRUE(snapshot.targetReachability);
    EXPECT_FALSE(snapshot.targetReachability->reachable);
    EXPECT_EQ(snapshot.targetReachability->target, TargetEndpoint("192.0.2.10", 3260));
    EXPECT_EQ(snapshot.targetReachability->lastFailure, FakeConnectProbe::refused());
    // socat stays: it forwards again as soon as the target answers.
    EXPECT_EQ(snapshot.status, ServiceStatus::running);
    EXPECT_EQ(snapshot.processIdentifier, 4000);
    EXPECT_EQ(snapshot.lastError, std::nullopt);
    for (int check = 0; check < 3; ++check) {
        EXPECT_FALSE(controller->healthCheck().targetReachability->reachable);
    }
    EXPECT_EQ(launcher->processes.back()->terminateCalls, 0);
    EXPECT_TRUE(terminator->calls.empty());

    targetProbe->setDefault(FakeConnectProbe::connected());
    snapshot = controller->healthCheck();
    EXPECT_TRUE(snapshot.targetReachability->reachable);
    EXPECT_EQ(snapshot.targetReachability->failedProbes, 0);
    EXPECT_EQ(snapshot.targetReachability->lastFailure, std::nullopt);
    controller->healthCheck();

    const auto lines = logLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), unreachableLine), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), reachableLine), 1);
    // Failed probes write no "passed"; the first check after the recovery does.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("Health check passed")), 2);
    EXPECT_EQ(lines.back(), "Health check passed");
    EXPECT_EQ(launcher->commands.size(), 1u);
}

// Every probe is of the target in use, bounded by the limit (a pace is never below five
// seconds, so the three-second limit is what counts), and a probe that connects in between
// starts the count again.
TEST_F(ReachabilityTest, ProbesTheTargetInUseWithinTheLimitAndCountsOnlyFailuresInARow)
{
    startForwarding(2, FakeConnectProbe::refused());
    targetProbe->answers = {FakeConnectProbe::connected(), FakeConnectProbe::refused()};
    EXPECT_TRUE(controller->healthCheck().targetReachability->reachable);
    EXPECT_TRUE(controller->checkNow().targetReachability->reachable);
    EXPECT_FALSE(controller->healthCheck().targetReachability->reachable);

    ASSERT_EQ(targetProbe->calls.size(), 4u);
    for (const auto& call : targetProbe->calls) {
        EXPECT_EQ(call.host, "192.0.2.10");
        EXPECT_EQ(call.port, 3260);
        EXPECT_EQ(call.limit, ServiceController::targetProbeLimit);
    }
}

// Nothing to say about the target: nobody listens, no probe yet, the user stopped, or the
// quiet re-reading of the port (which never probes).
TEST_F(ReachabilityTest, NoVerdictWithoutAListeningForwarderOrAProbe)
{
    loadWith(config());
    EXPECT_EQ(controller->refreshRuntimeStatus().targetReachability, std::nullopt);
    probe->listenerAnswer = BrevantCore::ListenerProcess{"socat", 777};
    EXPECT_EQ(controller->refreshRuntimeStatus().targetReachability, std::nullopt) << "before any probe";
    probe->listenerAnswer.reset();

    resolver->answer("192.0.2.10", 3260);
    targetProbe->setDefault(FakeConnectProbe::refused());
    ASSERT_TRUE(controller->start().targetReachability);
    const auto probes = targetProbe->callCount();
    for (int refresh = 0; refresh < 3; ++refresh) {
        EXPECT_TRUE(controller->refreshRuntimeStatus().targetReachability);
    }
    EXPECT_EQ(targetProbe->callCount(), probes) << "a refresh probed the target";

    EXPECT_EQ(controller->stop().targetReachability, std::nullopt);
    // A new start begins a new count: one failure is no verdict, whatever came before.
    const auto again = controller->start();
    ASSERT_TRUE(again.targetReachability);
    EXPECT_EQ(again.targetReachability->failedProbes, 1);
}

// A moved target is a new target: its count starts afresh. A cancelled probe (quitting) is no
// failure of the target's.
TEST_F(ReachabilityTest, AMovedTargetStartsAfreshAndACancelledProbeCountsForNothing)
{
    startForwarding(2, FakeConnectProbe::refused());
    ASSERT_FALSE(controller->healthCheck().targetReachability->reachable);

    resolver->answer("192.0.2.20", 3261);
    const auto moved = controller->healthCheck();
    ASSERT_TRUE(moved.targetReachability);
    EXPECT_EQ(moved.targetReachability->target, TargetEndpoint("192.0.2.20", 3261));
    EXPECT_TRUE(moved.targetReachability->reachable);
    EXPECT_EQ(moved.targetReachability->failedProbes, 1);

    targetProbe->answers = {FakeConnectProbe::Result{Outcome::cancelled, "probe cancelled"}};
    const auto cancelled = controller->healthCheck();
    EXPECT_EQ(cancelled.targetReachability, moved.targetReachability);

    controller->cancelCurrentLookup();
    EXPECT_EQ(targetProbe->cancels.load(), 1) << "quitting must end a probe in flight too";
}

// The revival of a forwarder that ended by itself probes like any start.
TEST_F(ReachabilityTest, ARevivalProbesTheTargetItServes)
{
    startForwarding(1, FakeConnectProbe::connected());
    const auto pid = launcher->processes.back()->processIdentifier();
    launcher->processes.back()->running = false;
    targetProbe->setDefault(FakeConnectProbe::refused());
    const auto revived = controller->reviveForwarder(pid);
    EXPECT_EQ(revived.status, ServiceStatus::running);
    ASSERT_TRUE(revived.targetReachability);
    EXPECT_FALSE(revived.targetReachability->reachable);
    EXPECT_EQ(targetProbe->calls.back().host, "192.0.2.10");
}

} // namespace
