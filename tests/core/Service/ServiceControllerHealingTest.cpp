#include "core/Service/ControllerHarness.h"

#include <gtest/gtest.h>
#include <system_error>

// What a health check does with what the user wants: a wanted forwarder comes back from
// stopped and failed alike once its target is known, an unwanted one is never started, a
// check with nothing to look after looks nothing up and raises nothing, and "Health check
// passed" is only written when the check found what is wanted.

namespace {

using BrevantCore::ServiceStatus;
using BrevantCore::TargetEndpoint;
using BrevantTest::ControllerHarness;
using Lines = std::vector<std::string>;

enum class Before { stopped, failed, running };

std::string warning(const std::string& context)
{
    return "WARNING: " + context +
           " dynamic target lookup failed from http://discovery.test/target: Could not connect to server; "
           "using cached target 192.0.2.10:3260";
}

const std::string lookupError = "Could not connect to server";
const std::string started = "socat started [PID=4000]: 127.0.0.1:18082 -> 192.0.2.10:3260";

struct Scenario {
    bool wanted;
    Before before;
    bool targetKnown;
    bool lookupOk;

    // What the check must do, from the rules above.
    bool nothingToLookAfter() const { return !wanted && before != Before::running; }
    Lines lines() const
    {
        if (nothingToLookAfter()) {
            return {};
        }
        if (!lookupOk && !targetKnown) {
            return {"ERROR: Health check failed: " + lookupError};
        }
        Lines result;
        if (!lookupOk) {
            result.push_back(warning("Health check"));
        }
        if (wanted && before != Before::running) {
            // The start goes to the target the check settled on, without a second lookup.
            result.push_back("Health check restarting missing listener");
            result.push_back(started);
        } else {
            result.push_back("Health check passed");
        }
        return result;
    }
    ServiceStatus status() const
    {
        if (nothingToLookAfter()) {
            return ServiceStatus::stopped;
        }
        if (!lookupOk && !targetKnown) {
            return ServiceStatus::failed;
        }
        return wanted || before == Before::running ? ServiceStatus::running : ServiceStatus::stopped;
    }
};

std::string nameOf(const Scenario& row)
{
    static const char* const befores[] = {"Stopped", "Failed", "Running"};
    return std::string(row.wanted ? "Wanted" : "NotWanted") + befores[static_cast<int>(row.before)] +
           (row.targetKnown ? "TargetKnown" : "TargetUnknown") + (row.lookupOk ? "LookupOk" : "LookupFails");
}

void PrintTo(const Scenario& row, std::ostream* out)
{
    *out << nameOf(row);
}

class HealthCheckScenario : public testing::TestWithParam<Scenario>, protected ControllerHarness {
protected:
    // Brings the controller into the row's state: "running" is a forwarder started elsewhere
    // (so it runs with or without a known target); "failed" is a check whose lookup failed
    // without a cached target, after which the target may become known through the settings.
    void arrange(const Scenario& row)
    {
        auto value = config(row.targetKnown && row.before != Before::failed
                                ? std::optional(TargetEndpoint("192.0.2.10", 3260))
                                : std::nullopt);
        value.autoStart = row.wanted;
        if (row.before == Before::running) {
            occupy("socat", 77);
        }
        loadWith(value);
        if (row.before == Before::failed) {
            resolver->fail(lookupError);
            ASSERT_EQ(controller->checkNow().status, ServiceStatus::failed);
            if (row.targetKnown) {
                value.target = TargetEndpoint("192.0.2.10", 3260);
                ASSERT_EQ(controller->saveConfig(value).status, ServiceStatus::failed);
            }
        }
        ASSERT_EQ(controller->refreshRuntimeStatus().status,
                  row.before == Before::running  ? ServiceStatus::running
                  : row.before == Before::failed ? ServiceStatus::failed
                                                 : ServiceStatus::stopped);
        std::filesystem::remove(logFile);
        if (row.lookupOk) {
            resolver->answer("192.0.2.10", 3260);
        } else {
            resolver->fail(lookupError);
        }
    }
};

TEST_P(HealthCheckScenario, HealsTowardsWhatIsWanted)
{
    const auto& row = GetParam();
    arrange(row);
    const int lookupsBefore = resolver->lookupCount();
    const auto snapshot = controller->healthCheck();

    EXPECT_EQ(logLines(), row.lines());
    EXPECT_EQ(snapshot.status, row.status());
    EXPECT_EQ(launcher->commands.size(), !row.lines().empty() && row.lines().back() == started ? 1u : 0u);
    EXPECT_EQ(resolver->lookupCount() == lookupsBefore, row.nothingToLookAfter());
    EXPECT_EQ(snapshot.lastError,
              row.status() == ServiceStatus::failed ? std::optional(lookupError) : std::nullopt);
    EXPECT_TRUE(terminator->calls.empty()) << "a forwarder started elsewhere was signalled";
}

// Every combination of wanted, the state before the check, a known target and the lookup.
std::vector<Scenario> allScenarios()
{
    std::vector<Scenario> rows;
    for (const bool wanted : {false, true}) {
        for (const auto before : {Before::stopped, Before::failed, Before::running}) {
            for (const bool targetKnown : {false, true}) {
                for (const bool lookupOk : {false, true}) {
                    rows.push_back(Scenario{wanted, before, targetKnown, lookupOk});
                }
            }
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, HealthCheckScenario, testing::ValuesIn(allScenarios()),
                         [](const testing::TestParamInfo<Scenario>& row) { return nameOf(row.param); });

class HealingTest : public testing::Test, protected ControllerHarness {
protected:
    void runOwnForwarder()
    {
        auto value = config();
        value.autoStart = true;
        loadWith(value);
        resolver->answer("192.0.2.10", 3260);
        ASSERT_EQ(controller->start().status, ServiceStatus::running);
    }
};

TEST_F(HealingTest, AUsersStopHoldsAcrossChecksUntilTheUserStartsAgain)
{
    runOwnForwarder();
    ASSERT_EQ(controller->stop().status, ServiceStatus::stopped);
    std::filesystem::remove(logFile);

    for (int check = 0; check < 3; ++check) {
        EXPECT_EQ(controller->healthCheck().status, ServiceStatus::stopped);
        EXPECT_EQ(controller->checkNow().status, ServiceStatus::stopped);
    }
    EXPECT_EQ(launcher->commands.size(), 1u) << "a check undid the user's stop";

    // A restart is asked for by the user too: from then on a vanished forwarder comes back.
    ASSERT_EQ(controller->restart().status, ServiceStatus::running);
    launcher->processes.back()->running = false;
    EXPECT_EQ(controller->healthCheck().status, ServiceStatus::running);
    EXPECT_EQ(launcher->commands.size(), 3u);
}

TEST_F(HealingTest, AFailedRestartLogsTheStartsErrorAndIsTriedAgainNextTime)
{
    runOwnForwarder();
    launcher->processes.back()->running = false;
    launcher->failure =
        std::make_exception_ptr(std::system_error(ENOENT, std::generic_category(), "/usr/bin/socat"));
    std::filesystem::remove(logFile);

    const auto failed = controller->healthCheck();
    EXPECT_EQ(failed.status, ServiceStatus::failed);
    ASSERT_TRUE(failed.lastError.has_value());
    EXPECT_EQ(logLines(), (Lines{"Health check restarting missing listener",
                                 "ERROR: Failed to start service: " + *failed.lastError}));

    // socat is installed meanwhile.
    launcher->failure = nullptr;
    std::filesystem::remove(logFile);
    const auto healed = controller->healthCheck();
    EXPECT_EQ(healed.status, ServiceStatus::running);
    EXPECT_EQ(healed.lastError, std::nullopt);
    EXPECT_EQ(logLines(), (Lines{"Health check restarting missing listener",
                                 "socat started [PID=4001]: 127.0.0.1:18082 -> 192.0.2.10:3260"}));
}

// A stop that ended our forwarder but could not search for others is a stop with a warning;
// one that could not signal another socat of ours on the port stays a failed stop.
TEST_F(HealingTest, AStopIsAStopWhenOnlyTheSearchForOthersFailed)
{
    struct Row {
        const char* name;
        bool searchFails;
        ServiceStatus status;
        std::string lastLine;
    };
    const std::vector<Row> rows = {
        {"SearchFails", true, ServiceStatus::stopped,
         "WARNING: Could not search for other socat processes on 127.0.0.1:18082: "
         "cannot launch /usr/sbin/lsof: No such file or directory"},
        {"SignalFails", false, ServiceStatus::failed,
         "ERROR: Failed to stop service: kill: Operation not permitted"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        runOwnForwarder();
        if (row.searchFails) {
            probe->processesFailure = std::make_exception_ptr(
                std::system_error(ENOENT, std::generic_category(), "cannot launch /usr/sbin/lsof"));
        } else {
            probe->processesFailure = nullptr;
            probe->processesAnswer = {BrevantCore::ListenerProcess{"socat", 777}};
            terminator->refusals = {{777, EPERM}};
        }
        std::filesystem::remove(logFile);
        const auto snapshot = controller->stop();
        EXPECT_EQ(snapshot.status, row.status);
        ASSERT_FALSE(logLines().empty());
        EXPECT_EQ(logLines().back(), row.lastLine);
        EXPECT_EQ(launcher->processes.back()->terminateCalls, 1);
    }
}

// Another program on the port: while a forwarder is wanted there, its text stays the reason,
// whatever the lookups say, and the forwarder is not "passed". While none is wanted, the
// program is only named as who listens: nothing failed.
TEST_F(HealingTest, AnOccupantStaysTheReasonWhileItIsThere)
{
    const std::string occupantText = "本地端口被 python3 占用 [PID=321]";
    for (const bool wanted : {false, true}) {
        SCOPED_TRACE(wanted ? "wanted" : "not wanted");
        auto value = config();
        value.autoStart = wanted;
        occupy("python3", 321);
        loadWith(value);
        resolver->answer("192.0.2.10", 3260);
        const auto reason = wanted ? std::optional(occupantText) : std::nullopt;
        const auto status = wanted ? ServiceStatus::failed : ServiceStatus::stopped;

        const auto refreshed = controller->refreshRuntimeStatus();
        EXPECT_EQ(refreshed.lastError, reason);
        EXPECT_EQ(refreshed.socatRuntimeStatus,
                  BrevantCore::SocatRuntimeStatus::occupiedByUnknownProcess("python3", 321));
        EXPECT_EQ(refreshed.processIdentifier, std::nullopt) << "an occupant's pid is no forwarder's";
        const auto checked = controller->checkNow();
        EXPECT_EQ(checked.status, status);
        EXPECT_EQ(checked.lastError, reason);
        std::filesystem::remove(logFile);
        const auto health = controller->healthCheck();
        EXPECT_EQ(health.status, status);
        EXPECT_EQ(health.lastError, reason);
        EXPECT_EQ(logLines(), wanted
                                  ? Lines{"ERROR: Health check failed: local port 127.0.0.1:18082 is held by "
                                          "occupiedByUnknownProcess(name=python3, pid=321)"}
                                  : Lines{});
        EXPECT_TRUE(launcher->commands.empty());
        EXPECT_TRUE(terminator->calls.empty());

        // The program leaves: the reason goes with it.
        probe->listenerAnswer.reset();
        probe->processesAnswer.clear();
        portChecker->defaultAnswer = false;
        EXPECT_EQ(controller->checkNow().lastError, std::nullopt);
    }
}

} // namespace
