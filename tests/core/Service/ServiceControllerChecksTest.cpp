#include "core/Service/ControllerHarness.h"

#include <gtest/gtest.h>

namespace {

using BrevantCore::ServiceController;
using BrevantCore::ServiceSnapshot;
using BrevantCore::ServiceStatus;
using BrevantCore::SocatRuntimeStatus;
using BrevantCore::TargetEndpoint;
using BrevantTest::ControllerHarness;
using Lines = std::vector<std::string>;

struct LookupFailureCase {
    std::string name;
    ServiceSnapshot (ServiceController::*operation)();
    bool cached;
    Lines lines;
    ServiceStatus status;
    std::optional<std::string> lastError;
};

void PrintTo(const LookupFailureCase& row, std::ostream* out)
{
    *out << row.name;
}

class LookupFailureTest : public testing::TestWithParam<LookupFailureCase>, protected ControllerHarness {};

// The discovery server is unreachable: with a cached target every operation goes on with it
// after a warning; without one, each fails in its own words.
TEST_P(LookupFailureTest, FallsBackToTheCachedTargetOrFails)
{
    const auto& row = GetParam();
    loadWith(config(row.cached ? std::optional(TargetEndpoint("192.0.2.10", 3260)) : std::nullopt));
    resolver->fail("Could not connect to server");

    const auto snapshot = ((*controller).*row.operation)();
    EXPECT_EQ(logLines(), row.lines);
    EXPECT_EQ(snapshot.status, row.status);
    EXPECT_EQ(snapshot.lastError, row.lastError);
    EXPECT_EQ(snapshot.currentTarget,
              row.cached ? std::optional(TargetEndpoint("192.0.2.10", 3260)) : std::nullopt);
}

std::string warning(const std::string& context)
{
    return "WARNING: " + context +
           " dynamic target lookup failed from http://discovery.test/target: Could not connect to server; "
           "using cached target 192.0.2.10:3260";
}

const std::string started = "socat started [PID=4000]: 127.0.0.1:18082 -> 192.0.2.10:3260";
const std::string nobodyResult =
    "Check result: status=stopped, listener=127.0.0.1:18082, socat=notListening, pid=none";

INSTANTIATE_TEST_SUITE_P(
    Rows, LookupFailureTest,
    testing::Values(
        LookupFailureCase{"StartCached",
                          &ServiceController::start,
                          true,
                          {warning("Start"), started},
                          ServiceStatus::running,
                          std::nullopt},
        LookupFailureCase{"CheckCached",
                          &ServiceController::checkNow,
                          true,
                          {warning("Check"), "Resolved target: 192.0.2.10:3260", nobodyResult},
                          ServiceStatus::stopped,
                          std::nullopt},
        // Nobody asked for forwarding (no auto start, no start): the health check has nothing
        // to look after, so it looks nothing up, and a dead discovery server fails nothing.
        LookupFailureCase{"HealthCheckCached",
                          &ServiceController::healthCheck,
                          true,
                          {},
                          ServiceStatus::stopped,
                          std::nullopt},
        LookupFailureCase{"StartUncached",
                          &ServiceController::start,
                          false,
                          {"ERROR: Failed to start service: Could not connect to server"},
                          ServiceStatus::failed,
                          "Could not connect to server"},
        LookupFailureCase{
            "CheckUncached",
            &ServiceController::checkNow,
            false,
            {"ERROR: Target resolution failed: Could not connect to server",
             "Check result: status=failed, listener=127.0.0.1:18082, socat=notListening, pid=none"},
            ServiceStatus::failed,
            "Could not connect to server"},
        LookupFailureCase{"HealthCheckUncached",
                          &ServiceController::healthCheck,
                          false,
                          {},
                          ServiceStatus::stopped,
                          std::nullopt}),
    [](const testing::TestParamInfo<LookupFailureCase>& row) { return row.param.name; });

class ServiceControllerChecksTest : public testing::Test, protected ControllerHarness {
protected:
    // Quorel's own forwarder runs on the cached target 192.0.2.10:3260 as pid 4000.
    void startOwnForwarder()
    {
        loadWith(config());
        resolver->answer("192.0.2.10", 3260);
        ASSERT_EQ(controller->start().status, ServiceStatus::running);
        std::filesystem::remove(logFile);
    }
};

TEST_F(ServiceControllerChecksTest, CheckWithAnUnchangedTargetKeepsRunning)
{
    startOwnForwarder();
    const auto snapshot = controller->checkNow();
    EXPECT_EQ(snapshot.status, ServiceStatus::running);
    EXPECT_EQ(snapshot.lastCheckAt, BrevantTest::fixedNow());
    EXPECT_EQ(logLines(), (Lines{"Resolved target: 192.0.2.10:3260",
                                 "Check result: status=running, listener=127.0.0.1:18082, "
                                 "socat=trackedSocat(pid=4000), pid=4000"}));
    EXPECT_EQ(launcher->commands.size(), 1u);
}

TEST_F(ServiceControllerChecksTest, CheckWithAMovedTargetRestartsOntoIt)
{
    startOwnForwarder();
    resolver->answer("192.0.2.20", 3261);

    const auto snapshot = controller->checkNow();
    EXPECT_EQ(
        logLines(),
        (Lines{"Resolved target: 192.0.2.20:3261",
               "Target changed: 192.0.2.10:3260 -> 192.0.2.20:3261; restarting forwarding service",
               "socat stopped [PID=4000]", "socat started [PID=4001]: 127.0.0.1:18082 -> 192.0.2.20:3261"}));
    EXPECT_EQ(snapshot.status, ServiceStatus::running);
    EXPECT_EQ(snapshot.currentTarget, TargetEndpoint("192.0.2.20", 3261));
    EXPECT_EQ(snapshot.socatRuntimeStatus, SocatRuntimeStatus::trackedSocat(4001));
    EXPECT_EQ(savedConfig().target, TargetEndpoint("192.0.2.20", 3261));
    ASSERT_EQ(launcher->commands.size(), 2u);
    EXPECT_EQ(launcher->commands[1].arguments().back().rfind("TCP:192.0.2.20:3261,", 0), 0u);
}

TEST_F(ServiceControllerChecksTest, CheckWithAMovedTargetAndNobodyListeningOnlyStoresIt)
{
    loadWith(config());
    resolver->answer("192.0.2.20", 3261);

    const auto snapshot = controller->checkNow();
    EXPECT_EQ(snapshot.status, ServiceStatus::stopped);
    EXPECT_EQ(savedConfig().target, TargetEndpoint("192.0.2.20", 3261));
    EXPECT_EQ(logLines(),
              (Lines{"Resolved target: 192.0.2.20:3261",
                     "Check result: status=stopped, listener=127.0.0.1:18082, socat=notListening, "
                     "pid=none"}));
    EXPECT_TRUE(launcher->commands.empty());
}

TEST_F(ServiceControllerChecksTest, HealthCheckRestartsAMissingListener)
{
    startOwnForwarder();
    launcher->processes.at(0)->running = false; // the forwarder died

    const auto snapshot = controller->healthCheck();
    EXPECT_EQ(logLines(), (Lines{"Health check restarting missing listener",
                                 "socat started [PID=4001]: 127.0.0.1:18082 -> 192.0.2.10:3260"}));
    EXPECT_EQ(snapshot.status, ServiceStatus::running);
    EXPECT_EQ(snapshot.lastCheckAt, BrevantTest::fixedNow());
}

TEST_F(ServiceControllerChecksTest, HealthCheckPassesWhileRunningAndRestartsOnAMovedTarget)
{
    startOwnForwarder();
    EXPECT_EQ(controller->healthCheck().status, ServiceStatus::running);
    resolver->answer("192.0.2.20", 3261);
    const auto snapshot = controller->healthCheck();

    EXPECT_EQ(
        logLines(),
        (Lines{"Health check passed",
               "Target changed: 192.0.2.10:3260 -> 192.0.2.20:3261; restarting forwarding service",
               "socat stopped [PID=4000]", "socat started [PID=4001]: 127.0.0.1:18082 -> 192.0.2.20:3261"}));
    EXPECT_EQ(snapshot.currentTarget, TargetEndpoint("192.0.2.20", 3261));
}

// Nothing wanted: the check leaves the configuration as it is (no target is stored), writes
// nothing and starts nothing; the user's own check still looks the target up and stores it.
TEST_F(ServiceControllerChecksTest, HealthCheckWithNothingWantedLooksNothingUp)
{
    loadWith(config(std::nullopt));
    resolver->answer("192.0.2.10", 3260);

    const auto snapshot = controller->healthCheck();
    EXPECT_EQ(logLines(), Lines{});
    EXPECT_EQ(snapshot.status, ServiceStatus::stopped);
    EXPECT_EQ(snapshot.lastCheckAt, BrevantTest::fixedNow());
    EXPECT_EQ(snapshot.currentTarget, std::nullopt);
    EXPECT_EQ(savedConfig().target, std::nullopt);
    EXPECT_EQ(resolver->lookupCount(), 0);
    EXPECT_TRUE(launcher->commands.empty());

    EXPECT_EQ(controller->checkNow().currentTarget, TargetEndpoint("192.0.2.10", 3260));
    EXPECT_EQ(savedConfig().target, TargetEndpoint("192.0.2.10", 3260));
}

TEST_F(ServiceControllerChecksTest, AServerSwingingBetweenTargetsMovesTheForwarderOnlyWhenItSettles)
{
    startOwnForwarder(); // on A, 192.0.2.10:3260
    const TargetEndpoint a("192.0.2.10", 3260);
    const TargetEndpoint b("192.0.2.20", 3261);
    std::vector<ServiceSnapshot> snapshots;
    for (const auto& answer : {b, a, b, a, a, a}) {
        resolver->answer(answer.host(), answer.port());
        snapshots.push_back(controller->healthCheck());
    }

    EXPECT_EQ(
        logLines(),
        (Lines{"Target changed: 192.0.2.10:3260 -> 192.0.2.20:3261; restarting forwarding service",
               "socat stopped [PID=4000]", "socat started [PID=4001]: 127.0.0.1:18082 -> 192.0.2.20:3261",
               "WARNING: Discovery target is flapping between 192.0.2.10:3260, 192.0.2.20:3261; staying on "
               "192.0.2.20:3261 until it settles",
               "Health check passed", "Health check passed", "Health check passed", "Health check passed",
               "Discovery target settled on 192.0.2.10:3260",
               "Target changed: 192.0.2.20:3261 -> 192.0.2.10:3260; restarting forwarding service",
               "socat stopped [PID=4001]", "socat started [PID=4002]: 127.0.0.1:18082 -> 192.0.2.10:3260"}));
    // One lookup a check: a restart goes to the target its check resolved.
    EXPECT_EQ(resolver->lookupCount(), 7);
    EXPECT_TRUE(snapshots[0].flappingTargets.empty());
    for (std::size_t index = 1; index <= 4; ++index) {
        EXPECT_EQ(snapshots[index].currentTarget, b) << index;
        EXPECT_EQ(snapshots[index].flappingTargets.size(), 2u) << index;
    }
    EXPECT_TRUE(snapshots[5].flappingTargets.empty());
    EXPECT_EQ(snapshots[5].currentTarget, a);
    EXPECT_EQ(savedConfig().target, a);
}

TEST_F(ServiceControllerChecksTest, CredentialsInTheDiscoveryURLNeverReachTheLogOrLastError)
{
    // The usual spelling and the odd ones libcurl also accepts (and sends credentials for).
    for (const std::string secretURL :
         {"http://alice:s3cret@discovery.test/target", "http:/alice:s3cret@discovery.test/target",
          "http:///alice:s3cret@discovery.test/target"}) {
        SCOPED_TRACE(secretURL);
        auto value = config();
        value.discoveryURL = BrevantTest::url(secretURL);
        loadWith(value);
        // HTTP client errors may quote the URL, whole or by its user information.
        resolver->fail("Failed to connect to " + secretURL + " (alice:s3cret@discovery.test)");

        controller->checkNow();
        value.target.reset();
        controller->saveConfig(value);
        const auto failed = controller->start();

        const auto redactedError =
            "Failed to connect to http://***@discovery.test/target (***@discovery.test)";
        EXPECT_EQ(failed.lastError, redactedError);
        const auto lines = logLines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0],
                  std::string(
                      "WARNING: Check dynamic target lookup failed from http://***@discovery.test/target: ") +
                      redactedError + "; using cached target 192.0.2.10:3260");
        EXPECT_EQ(lines.back(), std::string("ERROR: Failed to start service: ") + redactedError);
        EXPECT_EQ(BrevantTest::fileText(logFile).find("s3cret"), std::string::npos);
        // The stored URL stays exactly as the user wrote it.
        EXPECT_EQ(savedConfig().discoveryURL.absoluteString(), secretURL);
    }
}

} // namespace
