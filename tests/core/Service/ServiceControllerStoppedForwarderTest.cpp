// A forwarder that is stopped (SIGSTOP) holds its port and forwards nothing: a health check
// takes it for missing and replaces it, and a stop reports what it really did with one that
// does not end on SIGTERM.

#include "core/Service/ControllerHarness.h"

#include <gtest/gtest.h>

namespace {

using BrevantCore::ServiceStatus;
using BrevantCore::SocatRuntimeStatus;
using BrevantTest::ControllerHarness;
using Lines = std::vector<std::string>;

// Each test begins with the controller started on one scripted target, so launcher already holds
// the forwarder that start launched, with PID 4000.
class StoppedForwarder : public testing::Test, protected ControllerHarness {
protected:
    void SetUp() override
    {
        loadWith(config());
        resolver->answer("192.0.2.10", 3260);
        controller->start();
        // The start in this method has already logged its own lines. Dropping the file here lets a
        // test compare logLines() with the exact lines its own steps produce.
        std::filesystem::remove(logFile);
    }
};

TEST_F(StoppedForwarder, HealthCheckReplacesASuspendedForwarder)
{
    // The reference is to the fake itself, not to the vector slot, so it stays valid when the
    // health check launches a second process and the vector grows.
    auto& suspended = *launcher->processes.back();
    // The fake still reports isRunning() as true; only isSuspended() changes, so the status below
    // must come from more than the process being alive.
    suspended.suspended = true;
    EXPECT_EQ(controller->refreshRuntimeStatus().socatRuntimeStatus, SocatRuntimeStatus::notListening());

    const auto snapshot = controller->healthCheck();

    EXPECT_EQ(logLines(), (Lines{"Health check restarting missing listener",
                                 "socat started [PID=4001]: 127.0.0.1:18082 -> 192.0.2.10:3260"}));
    EXPECT_EQ(suspended.terminateCalls, 1);
    EXPECT_FALSE(suspended.running);
    EXPECT_EQ(snapshot.status, ServiceStatus::running);
    EXPECT_EQ(snapshot.socatRuntimeStatus, SocatRuntimeStatus::trackedSocat(4001));
}

TEST_F(StoppedForwarder, StopSaysWhatItTookToEndTheForwarder)
{
    struct Case {
        const char* name;
        bool endsOnTerminate;
        bool endsOnKill;
        Lines lines;
        ServiceStatus status;
    };
    const Case cases[] = {
        {"ends on SIGTERM", true, true, {"socat stopped [PID=4000]"}, ServiceStatus::stopped},
        {"needs SIGKILL",
         false,
         true,
         {"WARNING: socat [PID=4000] did not end on SIGTERM; ended it with SIGKILL",
          "socat stopped [PID=4000]"},
         ServiceStatus::stopped},
        {"outlives SIGKILL",
         false,
         false,
         {"ERROR: Failed to stop service: socat [PID=4000] is still running after SIGKILL"},
         ServiceStatus::failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Winding the counter back gives each row's new forwarder PID 4000 again, which the
        // expected log lines spell out.
        launcher->nextPid = 4000;
        controller->stop();
        controller->start();
        // The stop and start above write lines too; without this they would stand before the row's
        // own.
        std::filesystem::remove(logFile);
        auto& forwarder = *launcher->processes.back();
        forwarder.exitsOnTerminate = c.endsOnTerminate;
        forwarder.exitsOnKill = c.endsOnKill;

        const auto snapshot = controller->stop();

        EXPECT_EQ(logLines(), c.lines);
        EXPECT_EQ(snapshot.status, c.status);
        // SIGKILL is tried once and only after SIGTERM failed: no call in the first row, one in
        // each of the others, even where it has no effect.
        EXPECT_EQ(forwarder.killCalls, c.endsOnTerminate ? 0 : 1);
        // In the last row neither signal clears the flag, so the fake is ended by hand and does
        // not count as running once the row is over.
        forwarder.running = false;
    }
}

} // namespace
