/*
 * Checks what saving settings and reading or clearing the log leave behind in the snapshot, the
 * log, the configuration file and the fake launcher. A table of saves runs through one
 * parameterised test, which sets up a forwarder state, edits a copy of the loaded configuration
 * and compares the whole log with the row's lines. Separate tests cover a rejected port, a stop
 * refused in the middle of a save, and the log's read limit and clearing. Each test has its own
 * ControllerHarness, as fixture base or local object, so launched pids begin at 4000 again.
 */
#include "core/Service/ControllerHarness.h"

#include <gtest/gtest.h>

namespace {

using BrevantCore::ForwarderConfig;
using BrevantCore::ServiceStatus;
using BrevantCore::SocatRuntimeStatus;
using BrevantCore::TargetEndpoint;
using BrevantTest::ControllerHarness;
using Lines = std::vector<std::string>;

// foreignListenerOnly: lsof names a socat listener, but it is gone by the time the stop looks.
enum class Running { nothing, own, foreignSocat, foreignListenerOnly };

// One save: the state before it, the edit, and what must follow. Empty lines mean that no restart
// is expected, because the test derives forwarderRestarted from them. The launches are counted
// from the beginning of the test, so a row with its own forwarder stands at 1 before the save and
// at 2 after a restart.
struct SaveCase {
    std::string name;
    Running running;
    std::function<void(ForwarderConfig&)> edit;
    Lines lines; // after "Configuration saved"
    std::size_t launches;
};

void PrintTo(const SaveCase& row, std::ostream* out)
{
    *out << row.name;
}

class SaveConfigTest : public testing::TestWithParam<SaveCase>, protected ControllerHarness {};

TEST_P(SaveConfigTest, RestartsOnlyARunningForwarderWhoseSettingsChanged)
{
    const auto& row = GetParam();
    loadWith(config());
    resolver->answer("192.0.2.10", 3260);
    if (row.running == Running::own) {
        ASSERT_EQ(controller->start().status, ServiceStatus::running);
    } else if (row.running != Running::nothing) {
        // The listener answer alone makes the controller see a running forwarder; the process list
        // decides whether the stop finds anything to end. With the list left unset, the save logs
        // "already stopped" and still starts a new socat.
        probe->listenerAnswer = BrevantCore::ListenerProcess{"socat", 777};
        if (row.running == Running::foreignSocat) {
            probe->processesAnswer = {BrevantCore::ListenerProcess{"socat", 777}};
        }
    }
    // Removes the lines of the start above, since the comparison covers everything in the log.
    std::filesystem::remove(logFile);
    auto edited = config();
    row.edit(edited);

    const auto snapshot = controller->saveConfig(edited);
    auto expected = Lines{"Configuration saved"};
    expected.insert(expected.end(), row.lines.begin(), row.lines.end());
    EXPECT_EQ(logLines(), expected);
    EXPECT_EQ(launcher->commands.size(), row.launches);
    // The save says itself whether a new forwarder now runs on the new settings.
    EXPECT_EQ(snapshot.forwarderRestarted, !row.lines.empty());
    EXPECT_EQ(snapshot.lastError, std::nullopt);
    EXPECT_EQ(snapshot.config.listenPort, edited.listenPort);
    EXPECT_EQ(snapshot.config.checkIntervalSeconds, edited.checkIntervalSeconds);
    EXPECT_EQ(savedConfig(), snapshot.config);
    // The port used before the save must be remembered as well as the new one. Rows that set 18090
    // look for 18082 and 18090; the others look for 18082 twice.
    for (const auto port : {ForwarderConfig::defaultListenPort, edited.listenPort}) {
        EXPECT_NE(std::find(snapshot.config.recentListenPorts.begin(),
                            snapshot.config.recentListenPorts.end(), port),
                  snapshot.config.recentListenPorts.end());
    }
}

const std::string restarting = "Configuration changed while running: restarting socat";

INSTANTIATE_TEST_SUITE_P(
    Rows, SaveConfigTest,
    testing::Values(
        SaveCase{"IntervalOnlyWhileRunning",
                 Running::own,
                 [](ForwarderConfig& value) { value.checkIntervalSeconds = 15; },
                 {},
                 1},
        SaveCase{"NewPortWhileRunning",
                 Running::own,
                 [](ForwarderConfig& value) { value.listenPort = 18090; },
                 {restarting, "socat stopped for configuration change [PID=4000]",
                  "socat started [PID=4001]: 127.0.0.1:18090 -> 192.0.2.10:3260"},
                 2},
        SaveCase{"NewPortWhileStopped",
                 Running::nothing,
                 [](ForwarderConfig& value) { value.listenPort = 18090; },
                 {},
                 0},
        SaveCase{"NewDiscoveryURLWhileAForeignForwarderRuns",
                 Running::foreignSocat,
                 [](ForwarderConfig& value) { value.discoveryURL = BrevantTest::url("http://other.test/t"); },
                 {restarting, "socat stopped for configuration change [PID=777]",
                  "socat started [PID=4000]: 127.0.0.1:18082 -> 192.0.2.10:3260"},
                 1},
        SaveCase{"NewTargetWhileRunning",
                 Running::own,
                 [](ForwarderConfig& value) { value.target = TargetEndpoint("192.0.2.30", 3262); },
                 {restarting, "socat stopped for configuration change [PID=4000]",
                  "socat started [PID=4001]: 127.0.0.1:18082 -> 192.0.2.10:3260"},
                 2},
        SaveCase{"ForwarderGoneBeforeTheStop",
                 Running::foreignListenerOnly,
                 [](ForwarderConfig& value) { value.listenPort = 18090; },
                 {restarting, "socat already stopped for configuration change",
                  "socat started [PID=4000]: 127.0.0.1:18090 -> 192.0.2.10:3260"},
                 1}),
    [](const testing::TestParamInfo<SaveCase>& row) { return row.param.name; });

// Port 80 is refused before anything is written: the file keeps its exact text, the snapshot keeps
// the old port, and no "Configuration saved" line appears.
TEST(ServiceControllerSettingsTest, InvalidListenPortChangesNothing)
{
    ControllerHarness harness;
    harness.loadWith(ControllerHarness::config());
    const auto before = BrevantTest::fileText(harness.configFile);
    auto edited = ControllerHarness::config();
    edited.listenPort = 80;

    const auto snapshot = harness.controller->saveConfig(edited);
    EXPECT_EQ(harness.logLines(), (Lines{"ERROR: Failed to save configuration: invalidListenPort(80)"}));
    EXPECT_EQ(snapshot.lastError, "invalidListenPort(80)");
    EXPECT_EQ(snapshot.status, ServiceStatus::stopped);
    EXPECT_EQ(snapshot.config.listenPort, ForwarderConfig::defaultListenPort);
    EXPECT_EQ(BrevantTest::fileText(harness.configFile), before);
}

TEST(ServiceControllerSettingsTest, StopFailureDuringAConfigurationChangeStartsNothing)
{
    ControllerHarness harness;
    harness.loadWith(ControllerHarness::config());
    harness.probe->listenerAnswer = BrevantCore::ListenerProcess{"socat", 777};
    harness.probe->processesAnswer = {BrevantCore::ListenerProcess{"socat", 777}};
    // Signalling pid 777 fails with EPERM, which becomes the "kill: Operation not permitted" in
    // the snapshot and the log.
    harness.terminator->refusals = {{777, EPERM}};
    auto edited = ControllerHarness::config();
    edited.listenPort = 18090;

    const auto snapshot = harness.controller->saveConfig(edited);
    EXPECT_EQ(snapshot.status, ServiceStatus::failed);
    EXPECT_FALSE(snapshot.forwarderRestarted);
    EXPECT_EQ(snapshot.lastError, "kill: Operation not permitted");
    EXPECT_EQ(
        harness.logLines(),
        (Lines{
            "Configuration saved", restarting,
            "ERROR: Failed to stop old socat during configuration change: kill: Operation not permitted"}));
    // The settings are already saved when the stop fails, but the restart ends there: no second
    // socat is launched while the old one could not be stopped.
    EXPECT_TRUE(harness.launcher->commands.empty());
}

TEST(ServiceControllerSettingsTest, ReadLogsGivesTheNewest512KiB)
{
    ControllerHarness harness;
    EXPECT_EQ(harness.controller->readLogs(), "");

    std::string text;
    for (int line = 0; text.size() <= 600000; ++line) {
        text += "[2025-03-01 14:05:09] line " + std::to_string(line) + "\n";
    }
    std::filesystem::create_directories(harness.logFile.parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // readLogs opens the file. Binary mode keeps the byte count exact.
    std::ofstream(harness.logFile, std::ios::binary) << text;

    const auto recent = harness.controller->readLogs();
    EXPECT_EQ(recent.size(), 524288u);
    EXPECT_EQ(recent, text.substr(text.size() - 524288));
}

TEST(ServiceControllerSettingsTest, ClearLogsEmptiesTheLogAndReportsAFailure)
{
    ControllerHarness harness;
    // Saves and loads directly instead of through loadWith, which leaves the log empty in the
    // tests above; here the lines written by load are needed, so that there is something to clear.
    harness.store->save(ControllerHarness::config());
    harness.controller->load();
    ASSERT_NE(harness.controller->readLogs(), "");

    const auto cleared = harness.controller->clearLogs();
    EXPECT_EQ(cleared.lastError, std::nullopt);
    EXPECT_EQ(BrevantTest::fileText(harness.logFile), "");
    EXPECT_EQ(harness.controller->readLogs(), "");

    // A regular file where the log folder should be, which even root cannot write through.
    std::filesystem::remove_all(harness.logFile.parent_path());
    std::ofstream(harness.logFile.parent_path()) << "not a folder";
    // The failure comes back in lastError rather than as an exception, and readLogs then gives an
    // empty string, just as it does for a log that was never written.
    const auto failed = harness.controller->clearLogs();
    EXPECT_TRUE(failed.lastError.has_value());
    EXPECT_EQ(harness.controller->readLogs(), "");
}

} // namespace
