/*
 * Checks what load, start, stop, restart and a status refresh report and do, with the outside
 * world replaced by the fakes of the harness. A test first sets what discovery answers, who holds
 * the listen port and which calls fail, then calls the controller and compares the snapshot, the
 * log and the recorded launches. Log lines are mostly compared as a complete list, so an extra
 * line fails a test just as a missing one does. The fake launcher hands out pids from 4000
 * upwards, which is where the pids in the expected lines come from. Loading through loadWith
 * leaves no line in the log, unlike a direct load.
 */
#include "core/Service/ControllerHarness.h"

#include "BrevantCore/Process/SocatManagerError.h"

#include <gtest/gtest.h>
#include <system_error>

namespace {

using BrevantCore::ServiceSnapshot;
using BrevantCore::ServiceStatus;
using BrevantCore::SocatRuntimeStatus;
using BrevantCore::TargetEndpoint;
using BrevantTest::ControllerHarness;
using Lines = std::vector<std::string>;

// The harness is a base class, so test bodies reach the controller and its fakes by name.
// Googletest builds a new fixture for each test, so nothing carries over.
class ServiceControllerLifecycleTest : public testing::Test, protected ControllerHarness {};

// A refresh before any load only reads: it must not create the config or the log, and the snapshot
// equals a default one.
TEST_F(ServiceControllerLifecycleTest, FreshControllerReportsTheInitialState)
{
    const auto snapshot = controller->refreshRuntimeStatus();
    EXPECT_EQ(snapshot, ServiceSnapshot{});
    EXPECT_FALSE(std::filesystem::exists(logFile));
    EXPECT_FALSE(std::filesystem::exists(configFile));
}

// The first load finds no file and writes the defaults. The second reads a config with a stored
// target and shows it as the current one without asking discovery, hence no lookups.
TEST_F(ServiceControllerLifecycleTest, LoadCreatesTheDefaultsAndTakesTheCachedTarget)
{
    auto first = controller->load();
    EXPECT_EQ(first.config, BrevantCore::ForwarderConfig::defaults());
    EXPECT_TRUE(std::filesystem::exists(configFile));

    store->save(config());
    const auto snapshot = controller->load();
    EXPECT_EQ(snapshot.status, ServiceStatus::stopped);
    EXPECT_EQ(snapshot.config, config());
    EXPECT_EQ(snapshot.currentTarget, TargetEndpoint("192.0.2.10", 3260));
    EXPECT_EQ(snapshot.lastError, std::nullopt);
    EXPECT_EQ(logLines(), (Lines{"Configuration loaded", "Configuration loaded"}));
    EXPECT_EQ(resolver->lookupCount(), 0);
}

TEST_F(ServiceControllerLifecycleTest, LoadFailureIsLoggedAndLeavesTheStatus)
{
    // A regular file where the config folder should be: recovery cannot create the file.
    std::filesystem::create_directories(home / "config");
    std::ofstream(home / "config" / "Brevant") << "not a folder";

    // The error goes into lastError and the log, while the status stays stopped: a config that
    // cannot be loaded says nothing about the forwarder. The defaults remain in use.
    const auto snapshot = controller->load();
    EXPECT_EQ(snapshot.status, ServiceStatus::stopped);
    ASSERT_TRUE(snapshot.lastError.has_value());
    ASSERT_EQ(logLines().size(), 1u);
    EXPECT_EQ(logLines()[0], "ERROR: Failed to load configuration: " + *snapshot.lastError);
    EXPECT_EQ(snapshot.config, BrevantCore::ForwarderConfig::defaults());
}

// Who holds the listen port before the tested call. A foreign socat was not launched by this
// manager, yet it counts as a forwarder; an unknown program does not.
enum class Listener { nobody, own, foreignSocat, unknownProgram };

// autoStart is the saved setting and startIfConfigured the argument of load; a start needs both.
// launches counts each recorded command, including one made while the test sets up its listener.
struct AutoStartCase {
    std::string name;
    Listener listener;
    bool autoStart;
    bool startIfConfigured;
    Lines lines;
    ServiceStatus status;
    std::optional<std::string> lastError;
    std::size_t launches;
};

// Googletest finds this overload through the type of the row and prints the name in failure
// messages, instead of the raw bytes.
void PrintTo(const AutoStartCase& row, std::ostream* out)
{
    *out << row.name;
}

class AutoStartTest : public testing::TestWithParam<AutoStartCase>, protected ControllerHarness {};

TEST_P(AutoStartTest, LoadStartsOnlyWhenAskedAndNoForwarderListens)
{
    const auto& row = GetParam();
    auto value = config();
    value.autoStart = row.autoStart;
    // Saved straight to the store, because the load further down is the call under test and its
    // log line is part of the expected list.
    store->save(value);
    resolver->answer("192.0.2.10", 3260);
    switch (row.listener) {
    case Listener::nobody:
        break;
    case Listener::own:
        // Started through the manager and not the controller, so the log has no "socat started"
        // line. The launch is still recorded, which is why this row expects one launch although
        // load starts nothing.
        manager->start(value, TargetEndpoint("192.0.2.10", 3260));
        break;
    case Listener::foreignSocat:
        occupy("socat", 777);
        break;
    case Listener::unknownProgram:
        occupy("nc", 4711);
        break;
    }

    const auto snapshot = controller->load(row.startIfConfigured);
    EXPECT_EQ(logLines(), row.lines);
    EXPECT_EQ(snapshot.status, row.status);
    EXPECT_EQ(snapshot.lastError, row.lastError);
    EXPECT_EQ(launcher->commands.size(), row.launches);
}

// The text of the refused start, used for both the log line and lastError. It differs from the
// text a plain status refresh gives for an occupied port.
const std::string occupiedPort = R"(portOccupiedByUnknownProcess(host: "127.0.0.1", port: 18082))";

// The last two rows each switch off one of the two conditions for a start. The rows with a
// forwarder already on the port expect it to be left alone and reported as running.
INSTANTIATE_TEST_SUITE_P(
    Rows, AutoStartTest,
    testing::Values(AutoStartCase{"NobodyListens",
                                  Listener::nobody,
                                  true,
                                  true,
                                  {"Configuration loaded", "Auto start enabled: starting forwarding service",
                                   "socat started [PID=4000]: 127.0.0.1:18082 -> 192.0.2.10:3260"},
                                  ServiceStatus::running,
                                  std::nullopt,
                                  1},
                    AutoStartCase{"OwnForwarderListens",
                                  Listener::own,
                                  true,
                                  true,
                                  {"Configuration loaded"},
                                  ServiceStatus::running,
                                  std::nullopt,
                                  1},
                    AutoStartCase{"ForeignSocatListens",
                                  Listener::foreignSocat,
                                  true,
                                  true,
                                  {"Configuration loaded"},
                                  ServiceStatus::running,
                                  std::nullopt,
                                  0},
                    // The occupant first makes the status failed, then the start is tried and refused.
                    AutoStartCase{"UnknownProgramListens",
                                  Listener::unknownProgram,
                                  true,
                                  true,
                                  {"Configuration loaded", "Auto start enabled: starting forwarding service",
                                   "ERROR: Failed to start service: " + occupiedPort},
                                  ServiceStatus::failed,
                                  occupiedPort,
                                  0},
                    AutoStartCase{"NotAskedToStart",
                                  Listener::nobody,
                                  true,
                                  false,
                                  {"Configuration loaded"},
                                  ServiceStatus::stopped,
                                  std::nullopt,
                                  0},
                    AutoStartCase{"AutoStartOff",
                                  Listener::nobody,
                                  false,
                                  true,
                                  {"Configuration loaded"},
                                  ServiceStatus::stopped,
                                  std::nullopt,
                                  0}),
    [](const testing::TestParamInfo<AutoStartCase>& row) { return row.param.name; });

// An occupant fails a forwarder that is wanted on its port, with its name and pid in the
// error; it is never reported as the forwarder (no pid), and while nothing is wanted it is
// only who listens.
TEST_F(ServiceControllerLifecycleTest, UnknownOccupantFailsTheStatusWithTheOccupiedPortText)
{
    for (const bool wanted : {false, true}) {
        SCOPED_TRACE(wanted ? "wanted" : "not wanted");
        auto value = config();
        // Auto start alone makes the forwarder wanted here; start is not called in either turn.
        value.autoStart = wanted;
        loadWith(value);
        occupy("nc", 4711);
        const auto snapshot = controller->refreshRuntimeStatus();
        EXPECT_EQ(snapshot.status, wanted ? ServiceStatus::failed : ServiceStatus::stopped);
        // The Chinese text says that the local port is occupied by nc; name and pid are the ones
        // given to occupy above.
        EXPECT_EQ(snapshot.lastError,
                  wanted ? std::optional<std::string>("本地端口被 nc 占用 [PID=4711]") : std::nullopt);
        EXPECT_EQ(snapshot.processIdentifier, std::nullopt);
        EXPECT_EQ(snapshot.socatRuntimeStatus, SocatRuntimeStatus::occupiedByUnknownProcess("nc", 4711));
        EXPECT_FALSE(std::filesystem::exists(logFile));
    }
}

TEST_F(ServiceControllerLifecycleTest, StartLaunchesStoresTheTargetAndSkipsWhenAlreadyRunning)
{
    // No target is stored, so the one seen after the start can only come from discovery.
    loadWith(config(std::nullopt));
    resolver->answer("192.0.2.20", 3261);

    const auto started = controller->start();
    EXPECT_EQ(started.status, ServiceStatus::running);
    EXPECT_EQ(started.currentTarget, TargetEndpoint("192.0.2.20", 3261));
    EXPECT_EQ(started.processIdentifier, 4000);
    EXPECT_EQ(started.socatRuntimeStatus, SocatRuntimeStatus::trackedSocat(4000));
    // Read back from the saved config: a target that was found is kept, so that a later start can
    // fall back on it when discovery fails.
    EXPECT_EQ(savedConfig().target, TargetEndpoint("192.0.2.20", 3261));
    ASSERT_EQ(launcher->commands.size(), 1u);
    EXPECT_EQ(resolver->requestedURLs(), (std::vector<std::string>{discovery}));

    // The second start finds the tracked process and ends before the lookup, so both the launch
    // count and the lookup count stay at one. Skipping is not an error, so lastError stays empty.
    const auto skipped = controller->start();
    EXPECT_EQ(skipped.status, ServiceStatus::running);
    EXPECT_EQ(skipped.lastError, std::nullopt);
    EXPECT_EQ(launcher->commands.size(), 1u);
    EXPECT_EQ(resolver->lookupCount(), 1);
    EXPECT_EQ(logLines(), (Lines{"socat started [PID=4000]: 127.0.0.1:18082 -> 192.0.2.20:3261",
                                 "Start skipped: socat already running"}));
}

TEST_F(ServiceControllerLifecycleTest, StartFailureOfTheLaunchIsReported)
{
    loadWith(config());
    resolver->answer("192.0.2.10", 3260);
    // The launcher throws this instead of starting a process. The check below looks only for the
    // path, because the wording for ENOENT comes from the C library.
    launcher->failure =
        std::make_exception_ptr(std::system_error(ENOENT, std::generic_category(), "/usr/bin/socat"));

    const auto snapshot = controller->start();
    EXPECT_EQ(snapshot.status, ServiceStatus::failed);
    ASSERT_TRUE(snapshot.lastError.has_value());
    EXPECT_NE(snapshot.lastError->find("/usr/bin/socat"), std::string::npos);
    EXPECT_EQ(logLines(), (Lines{"ERROR: Failed to start service: " + *snapshot.lastError}));
}

// onPort is what the probe finds on the listen port, as name and pid. refusals maps a pid to the
// errno its signal fails with. line is the single log line expected.
struct StopCase {
    std::string name;
    std::vector<BrevantCore::ListenerProcess> onPort;
    std::map<std::int32_t, int> refusals;
    std::string line;
    ServiceStatus status;
};

void PrintTo(const StopCase& row, std::ostream* out)
{
    *out << row.name;
}

class StopTest : public testing::TestWithParam<StopCase>, protected ControllerHarness {};

// Nothing was started beforehand, so the processes in the rows are foreign to the manager and are
// reached by pid through the terminator.
TEST_P(StopTest, StopReportsWhatWasStopped)
{
    const auto& row = GetParam();
    loadWith(config());
    probe->processesAnswer = row.onPort;
    terminator->refusals = row.refusals;

    const auto snapshot = controller->stop();
    EXPECT_EQ(snapshot.status, row.status);
    EXPECT_EQ(logLines(), (Lines{row.line}));
    // An error is expected exactly when the stop failed; finding nothing to stop is not a failure.
    EXPECT_EQ(snapshot.lastError.has_value(), row.status == ServiceStatus::failed);
    // Stopping keeps the known target, also when the signal is refused.
    EXPECT_EQ(snapshot.currentTarget, TargetEndpoint("192.0.2.10", 3260));
}

// The first row lists pids 202, 101, 202 and an nc with 303. The expected line "101,202" shows
// that the other program is left out, the repeated pid is named once and the pids are sorted.
INSTANTIATE_TEST_SUITE_P(
    Rows, StopTest,
    testing::Values(StopCase{"TwoForeignForwarders",
                             {{"socat", 202}, {"socat", 101}, {"socat", 202}, {"nc", 303}},
                             {},
                             "socat stopped [PID=101,202]",
                             ServiceStatus::stopped},
                    StopCase{"NothingToStop", {}, {}, "socat already stopped", ServiceStatus::stopped},
                    StopCase{"SignalRefused",
                             {{"socat", 101}},
                             {{101, EPERM}},
                             "ERROR: Failed to stop service: kill: Operation not permitted",
                             ServiceStatus::failed}),
    [](const testing::TestParamInfo<StopCase>& row) { return row.param.name; });

// The stop must come before the new start, because both forwarders use port 18082. The replacement
// is the second launch and so gets pid 4001.
TEST_F(ServiceControllerLifecycleTest, RestartWritesTheStopThenTheStartLines)
{
    loadWith(config());
    resolver->answer("192.0.2.10", 3260);
    controller->start();

    const auto snapshot = controller->restart();
    EXPECT_EQ(snapshot.status, ServiceStatus::running);
    EXPECT_EQ(snapshot.socatRuntimeStatus, SocatRuntimeStatus::trackedSocat(4001));
    // The first process was asked to end exactly once.
    EXPECT_EQ(launcher->processes.at(0)->terminateCalls, 1);
    EXPECT_EQ(logLines(), (Lines{"socat started [PID=4000]: 127.0.0.1:18082 -> 192.0.2.10:3260",
                                 "socat stopped [PID=4000]",
                                 "socat started [PID=4001]: 127.0.0.1:18082 -> 192.0.2.10:3260"}));
}

TEST_F(ServiceControllerLifecycleTest, AnUnwritableLogDoesNotChangeWhatOperationsDo)
{
    std::filesystem::create_directories(home / "state");
    // A regular file with the name of the log folder keeps the log from being created. That
    // failure must not reach lastError or change a status, so load, start and stop are all tried.
    std::ofstream(home / "state" / "Logs") << "a file where the log folder should be";
    store->save(config());
    resolver->answer("192.0.2.10", 3260);

    EXPECT_EQ(controller->load().lastError, std::nullopt);
    const auto snapshot = controller->start();
    EXPECT_EQ(snapshot.status, ServiceStatus::running);
    EXPECT_EQ(snapshot.lastError, std::nullopt);
    EXPECT_EQ(controller->stop().status, ServiceStatus::stopped);
}

// counted is the answer of the probe, empty when it cannot tell; countFails makes the probe throw
// instead. expected is what the snapshot should carry.
struct ConnectionCountCase {
    std::string name;
    Listener listener;
    std::optional<std::int64_t> counted;
    bool countFails;
    std::optional<std::int64_t> expected;
};

void PrintTo(const ConnectionCountCase& row, std::ostream* out)
{
    *out << row.name;
}

class ConnectionCountTest : public testing::TestWithParam<ConnectionCountCase>,
                            protected ControllerHarness {};

// The count belongs to a forwarder: another program's connections are not forwarded ones,
// and a probe that cannot count leaves the field empty instead of failing the snapshot.
TEST_P(ConnectionCountTest, SnapshotCarriesTheCountOfAForwarderOnly)
{
    const auto& row = GetParam();
    loadWith(config());
    switch (row.listener) {
    case Listener::own:
        controller->start();
        break;
    case Listener::foreignSocat:
        occupy("socat", 4242);
        break;
    case Listener::unknownProgram:
        occupy("nginx", 4343);
        break;
    case Listener::nobody:
        break;
    }
    // Set once the listener is in place, so that the refresh below is the call that reads it.
    probe->connectionsAnswer = row.counted;
    if (row.countFails) {
        probe->connectionsFailure =
            std::make_exception_ptr(std::system_error(EACCES, std::generic_category()));
    }
    const auto snapshot = controller->refreshRuntimeStatus();
    EXPECT_EQ(snapshot.connections, row.expected);
}

// Zero and empty are different results: a forwarder without clients reports 0, while a free port
// reports nothing. The five connections of the other program are dropped, and in the last row the
// failure wins over the count of 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionCountTest,
    testing::Values(ConnectionCountCase{"OwnForwarderTwo", Listener::own, 2, false, 2},
                    ConnectionCountCase{"OwnForwarderNone", Listener::own, 0, false, 0},
                    ConnectionCountCase{"ForeignSocat", Listener::foreignSocat, 3, false, 3},
                    ConnectionCountCase{"OtherProgram", Listener::unknownProgram, 5, false, std::nullopt},
                    ConnectionCountCase{"Nobody", Listener::nobody, 0, false, std::nullopt},
                    ConnectionCountCase{"ProbeCannotCount", Listener::own, std::nullopt, false, std::nullopt},
                    ConnectionCountCase{"ProbeFails", Listener::own, 2, true, std::nullopt}),
    [](const testing::TestParamInfo<ConnectionCountCase>& row) { return row.param.name; });

} // namespace
