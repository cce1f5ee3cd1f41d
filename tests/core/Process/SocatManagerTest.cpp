/*
 * Drives the socat manager through status, start, stop and restart with fakes in place of the port
 * checker, launcher, listener probe and process terminator. A test sets the fakes' answers, calls
 * the manager, then checks both the result and the calls that the fakes recorded, since the order
 * and number of look-ups and signals are part of the behaviour. The manager keeps one slot for the
 * forwarder it launched itself; other processes on the port are known to it only through the
 * probe. The fake launcher hands out pids from 4000 upwards, which is why those numbers recur.
 */
#include "BrevantCore/Process/SocatManager.h"

#include "BrevantCore/Process/SocatManagerError.h"
#include "support/FakeListenerProbe.h"
#include "support/FakePortChecker.h"
#include "support/FakeProcessTerminator.h"
#include "support/FakeSocatProcessLauncher.h"

#include <gtest/gtest.h>
#include <system_error>
#include <variant>

using BrevantCore::ForwarderConfig;
using BrevantCore::ListenerProcess;
using BrevantCore::SocatManager;
using BrevantCore::SocatManagerError;
using BrevantCore::SocatRuntimeStatus;
using BrevantCore::TargetEndpoint;
using namespace BrevantTest;

namespace {

const std::string host = "127.0.0.1";
constexpr std::int64_t port = 18082;

// Values go in unchecked, which lets tests pass a bad port such as 80 or a host with an option
// appended.
ForwarderConfig configFor(const std::string& listenHost, std::int64_t listenPort)
{
    ForwarderConfig config = ForwarderConfig::defaults();
    config.listenHost = listenHost;
    config.listenPort = listenPort;
    return config;
}

// The five collaborators as fakes, and a manager built on them.
class SocatManagerFixture {
protected:
    // The manager shares the fakes with the fixture, so a test can change their answers after
    // building it and read their records later. The pause callback captures this, so a manager
    // must not outlive the fixture.
    SocatManager makeManager(bool withProbe = true, bool withTerminator = true)
    {
        return SocatManager("/usr/bin/socat", checker, launcher, withProbe ? probe : nullptr,
                            withTerminator ? terminator : nullptr,
                            [this](std::chrono::milliseconds pause) { pauses.push_back(pause); });
    }
    // Starts a tracked forwarder on a free port and forgets the calls that took.
    std::shared_ptr<FakeSocatProcess> startTracked(SocatManager& manager)
    {
        manager.start(configFor(host, port), target);
        // Later counts then cover only the operation under test. The launcher's record is kept, so
        // tests that start with this helper see one command already there.
        checker->calls.clear();
        // The returned pointer keeps the fake process readable after the manager has let go of it.
        return launcher->processes.back();
    }

    std::shared_ptr<FakePortChecker> checker = std::make_shared<FakePortChecker>();
    std::shared_ptr<FakeSocatProcessLauncher> launcher = std::make_shared<FakeSocatProcessLauncher>();
    std::shared_ptr<FakeListenerProbe> probe = std::make_shared<FakeListenerProbe>();
    std::shared_ptr<FakeProcessTerminator> terminator = std::make_shared<FakeProcessTerminator>();
    // Pauses are recorded instead of slept, so a case with ten of them takes no time.
    std::vector<std::chrono::milliseconds> pauses;
    TargetEndpoint target{"192.0.2.10", 3260};
};

// ---- runtimeStatus -------------------------------------------------------------------

enum class Tracked { none, running, exited };

struct StatusCase {
    const char* name;
    Tracked tracked;
    bool withProbe;
    std::optional<ListenerProcess> listener;
    bool portListening;
    SocatRuntimeStatus expected;
    // Counts the calls to the fake probe's single-listener look-up; no lsof is run.
    int expectedLsofRuns;
    int expectedConnectTests;
    friend std::ostream& operator<<(std::ostream& out, const StatusCase& row) { return out << row.name; }
};

// Joins the fixture with the parameter, so that each row gets fresh fakes and a fresh manager.
class RuntimeStatus : public SocatManagerFixture, public testing::TestWithParam<StatusCase> {};

TEST_P(RuntimeStatus, NamesTheOccupant)
{
    const auto& c = GetParam();
    auto manager = makeManager(c.withProbe);
    if (c.tracked != Tracked::none) {
        // Only the fake's flag changes. The manager is not told, and has to notice the exit when
        // it is asked for the status.
        startTracked(manager)->running = c.tracked == Tracked::running;
    }
    probe->listenerAnswer = c.listener;
    checker->defaultAnswer = c.portListening;

    EXPECT_EQ(manager.runtimeStatus(host, port), c.expected);
    EXPECT_EQ(probe->listenerCalls, c.expectedLsofRuns);
    // The two counts together fix the order: the tracked forwarder is asked first, then the probe,
    // and the connect test comes only when the probe names nobody.
    EXPECT_EQ(checker->calls.size(), static_cast<std::size_t>(c.expectedConnectTests));
}

// In "ExitedTrackedLooksAtThePort" the tracked 4000 has ended and the probe names socat 77, so the
// answer is an external socat after one look-up and no connect test. In "OnlyConnectTestFindsIt"
// the probe finds nobody but the port accepts, which gives the name "unknown" with pid 0 after one
// call of each kind. The mixed-case "SoCat" shows that the name is compared without regard to
// case.
INSTANTIATE_TEST_SUITE_P(
    Cases, RuntimeStatus,
    testing::Values(
        // The tracked pid is 4000, the first one the fake launcher hands out.
        StatusCase{"RunningTrackedAsksNothing", Tracked::running, true, ListenerProcess{"nginx", 812}, true,
                   SocatRuntimeStatus::trackedSocat(4000), 0, 0},
        StatusCase{"TrackedWithoutProbe",
                   Tracked::running,
                   false,
                   {},
                   true,
                   SocatRuntimeStatus::trackedSocat(4000),
                   0,
                   0},
        StatusCase{"ExitedTrackedLooksAtThePort", Tracked::exited, true, ListenerProcess{"socat", 77}, true,
                   SocatRuntimeStatus::externalSocat(77), 1, 0},
        StatusCase{"ExternalSocatAnyCase", Tracked::none, true, ListenerProcess{"SoCat", 77}, true,
                   SocatRuntimeStatus::externalSocat(77), 1, 0},
        StatusCase{"UnknownProgramKeepsItsName", Tracked::none, true, ListenerProcess{"nginx", 812}, true,
                   SocatRuntimeStatus::occupiedByUnknownProcess("nginx", 812), 1, 0},
        StatusCase{"OnlyConnectTestFindsIt",
                   Tracked::none,
                   true,
                   {},
                   true,
                   SocatRuntimeStatus::occupiedByUnknownProcess("unknown", 0),
                   1,
                   1},
        StatusCase{"NoProbeConnectTestFindsIt",
                   Tracked::none,
                   false,
                   {},
                   true,
                   SocatRuntimeStatus::occupiedByUnknownProcess("unknown", 0),
                   0,
                   1},
        StatusCase{
            "NobodyListens", Tracked::none, true, {}, false, SocatRuntimeStatus::notListening(), 1, 1}),
    [](const testing::TestParamInfo<StatusCase>& row) { return std::string(row.param.name); });

TEST_F(RuntimeStatus, ProbeAndCheckerFailuresReachTheCaller)
{
    auto manager = makeManager();
    probe->listenerFailure =
        std::make_exception_ptr(std::system_error(ENOENT, std::generic_category(), "lsof"));
    EXPECT_THROW(manager.runtimeStatus(host, port), std::system_error);
    // Must be cleared first, or the probe would throw again before the checker is reached. The
    // next check would not notice, because std::system_error is itself a std::runtime_error.
    probe->listenerFailure = nullptr;
    checker->failure = std::make_exception_ptr(std::runtime_error("probe"));
    EXPECT_THROW(manager.runtimeStatus(host, port), std::runtime_error);
}

// ---- start ---------------------------------------------------------------------------

using StartOutcome = std::variant<std::int32_t, SocatManagerError>;

// One start attempt: what the port and the probe answer, the pid or error that must come out, and
// the traces it must leave in the fakes.
struct StartCase {
    const char* name;
    std::deque<bool> portAnswers; // in call order; later calls read "free"
    std::vector<ListenerProcess> onPort;
    bool withProbe;
    bool withTerminator;
    // A plain pid means that the launch went through; an error means that it was refused.
    StartOutcome expected;
    // In the order signalled, with a pid that the probe lists twice appearing once.
    std::vector<std::int32_t> expectedTerminated;
    std::size_t expectedConnectTests;
    std::size_t expectedPauses;
    friend std::ostream& operator<<(std::ostream& out, const StartCase& row) { return out << row.name; }
};

class Start : public SocatManagerFixture, public testing::TestWithParam<StartCase> {};

TEST_P(Start, ClearsForeignForwardersAndRefusesOthers)
{
    const auto& c = GetParam();
    auto manager = makeManager(c.withProbe, c.withTerminator);
    checker->answers = c.portAnswers;
    probe->processesAnswer = c.onPort;

    // The variant needs some value before the call. No row expects this error, so it can't pass
    // for a real outcome.
    StartOutcome outcome = SocatManagerError::noTrackedProcess();
    try {
        outcome = manager.start(configFor(host, port), target);
    } catch (const SocatManagerError& error) {
        outcome = error;
    }

    if (std::holds_alternative<SocatManagerError>(c.expected)) {
        ASSERT_TRUE(std::holds_alternative<SocatManagerError>(outcome)) << "launched";
        EXPECT_EQ(std::get<SocatManagerError>(outcome).description(),
                  std::get<SocatManagerError>(c.expected).description());
        // A refusal must come before any launch and leave the slot empty.
        EXPECT_TRUE(launcher->commands.empty());
        EXPECT_EQ(manager.trackedProcessIdentifier(), std::nullopt);
    } else {
        ASSERT_TRUE(std::holds_alternative<std::int32_t>(outcome))
            << std::get<SocatManagerError>(outcome).description();
        EXPECT_EQ(std::get<std::int32_t>(outcome), std::get<std::int32_t>(c.expected));
        // The pid returned and the pid kept in the slot have to agree.
        EXPECT_EQ(manager.trackedProcessIdentifier(), std::get<std::int32_t>(c.expected));
        ASSERT_EQ(launcher->commands.size(), 1u);
        EXPECT_EQ(launcher->commands[0].arguments(),
                  (std::vector<std::string>{"-b", "262144", "TCP-LISTEN:18082,bind=127.0.0.1,reuseaddr,fork",
                                            "TCP:192.0.2.10:3260,nodelay,keepalive"}));
        EXPECT_EQ(launcher->commands[0].executableURL(), "/usr/bin/socat");
    }
    EXPECT_EQ(terminator->calls, c.expectedTerminated);
    EXPECT_EQ(checker->calls.size(), c.expectedConnectTests);
    EXPECT_EQ(pauses.size(), c.expectedPauses);
    for (const auto pause : pauses) {
        // Each wait between two release tests lasts 100 ms, however many of them there are.
        EXPECT_EQ(pause, std::chrono::milliseconds(100));
    }
}

const ListenerProcess socat77{"socat", 77};
const ListenerProcess socatChild78{"socat", 78};
const ListenerProcess nginx812{"nginx", 812};
// Built from host when the program starts. That works because host is defined earlier in this same
// file and so is initialized first.
const auto occupied = SocatManagerError::portOccupiedByUnknownProcess(host, port);

// A free port is tested twice before the launch. If it is busy at the first test and holds nothing
// but socat, the occupants are signalled and the port is tested again until it is free.
// "ExternalSocatClearedThenLaunched" adds up to 1 + 3 + 1 = 5 tests with a pause after each of the
// two busy release tests, and "PortStaysBusy" to 1 + 10 + 1 = 12. In the last row the port turns
// busy only at the second test, which refuses at once and clears nothing, although a socat is
// listed.
INSTANTIATE_TEST_SUITE_P(
    Cases, Start,
    testing::Values(StartCase{"FreePortLaunchesOnce", {false, false}, {}, true, true, 4000, {}, 2, 0},
                    StartCase{"UnknownProgramRefused", {true}, {nginx812}, true, true, occupied, {}, 1, 0},
                    StartCase{"NoProbeCannotClear", {true}, {socat77}, false, true, occupied, {}, 1, 0},
                    StartCase{"NoTerminatorCannotClear", {true}, {socat77}, true, false, occupied, {}, 1, 0},
                    // Busy, then two release tests still busy, then free, then the final test.
                    StartCase{"ExternalSocatClearedThenLaunched",
                              {true, true, true, false, false},
                              {socat77, socatChild78, socat77},
                              true,
                              true,
                              4000,
                              {77, 78},
                              5,
                              2},
                    // Clearing the socat would not free the port: nothing is signalled.
                    StartCase{"SocatBesideAnotherProgramIsNotCleared",
                              {true},
                              {nginx812, socat77},
                              true,
                              true,
                              occupied,
                              {},
                              1,
                              0},
                    // Ten release tests with a pause after each, no eleventh test, then start's own.
                    StartCase{"PortStaysBusy",
                              {true, true, true, true, true, true, true, true, true, true, true, true},
                              {socat77},
                              true,
                              true,
                              occupied,
                              {77},
                              12,
                              10},
                    StartCase{
                        "BusyOnlyAtSecondTest", {false, true}, {socat77}, true, true, occupied, {}, 2, 0}),
    [](const testing::TestParamInfo<StartCase>& row) { return std::string(row.param.name); });

TEST_F(Start, SecondStartWhileRunningIsRefusedWithoutAnyTest)
{
    auto manager = makeManager();
    startTracked(manager);
    EXPECT_THROW(
        {
            try {
                manager.start(configFor(host, port), target);
            } catch (const SocatManagerError& error) {
                EXPECT_EQ(error, SocatManagerError::processAlreadyRunning());
                // Thrown again so that the outer EXPECT_THROW sees that an exception left start();
                // the inner check has already compared its value.
                throw;
            }
        },
        SocatManagerError);
    // The running forwarder is noticed before the port is looked at.
    EXPECT_TRUE(checker->calls.empty());
    EXPECT_EQ(launcher->commands.size(), 1u);
}

TEST_F(Start, ReplacesAnExitedTrackedProcessWithoutSignallingIt)
{
    auto manager = makeManager();
    auto old = startTracked(manager);
    old->running = false;
    // The exited process doesn't block the start, and 4001 is the next pid from the fake launcher.
    EXPECT_EQ(manager.start(configFor(host, port), target), 4001);
    EXPECT_EQ(manager.trackedProcessIdentifier(), 4001);
    // An exited forwarder is simply replaced; start() sends it no terminate request.
    EXPECT_EQ(old->terminateCalls, 0);
}

TEST_F(Start, SocatGoneBeforeClearingGivesNoTrackedProcess)
{
    checker->answers = {true};
    // The first look-up sees a socat; it is gone when the port is cleared.
    struct VanishingProbe : FakeListenerProbe {
        // Answers truthfully once and with an empty list from then on, like a process that ends
        // between two look-ups.
        std::vector<ListenerProcess> processes(const std::string& h, std::int64_t p) override
        {
            auto answer = FakeListenerProbe::processes(h, p);
            processesAnswer.clear();
            return answer;
        }
    };
    auto vanishing = std::make_shared<VanishingProbe>();
    vanishing->processesAnswer = {socat77};
    // Built by hand because makeManager() passes the fixture's own probe.
    SocatManager vanishingManager("/usr/bin/socat", checker, launcher, vanishing, terminator,
                                  [](std::chrono::milliseconds) {});
    try {
        vanishingManager.start(configFor(host, port), target);
        FAIL() << "started";
    } catch (const SocatManagerError& error) {
        // The first look-up allowed the clearing, the second found nothing to signal, and that
        // error reaches the caller instead of a launch.
        EXPECT_EQ(error, SocatManagerError::noTrackedProcess());
    }
    EXPECT_TRUE(launcher->commands.empty());
}

TEST_F(Start, ConfigErrorsComeAfterThePortTests)
{
    auto manager = makeManager();
    // Port 80 is below the allowed 1024, but it is refused only when the command is built. Both
    // port tests have run by then, hence the count of 2.
    EXPECT_THROW(manager.start(configFor(host, 80), target), ForwarderConfig::ValidationError);
    EXPECT_EQ(checker->calls.size(), 2u);
    EXPECT_THROW(manager.start(configFor("127.0.0.1,fork", port), target), TargetEndpoint::ValidationError);
    EXPECT_TRUE(launcher->commands.empty());
}

TEST_F(Start, ATargetLeadingBackIntoTheListenerIsRefusedBeforeAnythingIsTouched)
{
    auto manager = makeManager();
    // A foreign forwarder on the port that a start would otherwise clear.
    checker->defaultAnswer = true;
    // Left to itself, start() would signal this process to free the port. The refusal has to come
    // earlier, so 777 must not show up in the terminator's calls.
    probe->processesAnswer = {ListenerProcess{"socat", 777}};
    for (const std::string self : {"127.0.0.1", "localhost", "0", "::ffff:127.0.0.1"}) {
        const auto selfTarget = TargetEndpoint(self, port);
        try {
            manager.start(configFor(host, port), selfTarget);
            ADD_FAILURE() << self << " was started";
        } catch (const SocatManagerError& error) {
            // The error carries the host as it was written, not a normalized form.
            EXPECT_EQ(error, SocatManagerError::targetIsListenEndpoint(self, port));
            EXPECT_EQ(error.description(), "targetIsListenEndpoint(host: \"" + self + "\", port: 18082)");
        }
    }
    EXPECT_TRUE(checker->calls.empty());
    EXPECT_TRUE(terminator->calls.empty());
    EXPECT_TRUE(launcher->commands.empty());

    // The same host on another port is a target like any other.
    checker->defaultAnswer = false;
    // Port 18083 differs from the listen port 18082, so the target does not lead back into the
    // listener.
    manager.start(configFor(host, port), TargetEndpoint("127.0.0.1", port + 1));
    EXPECT_EQ(launcher->commands.size(), 1u);
}

TEST_F(Start, LaunchFailureLeavesTheSlotAsItWas)
{
    auto manager = makeManager();
    auto old = startTracked(manager);
    old->running = false;
    // Set after startTracked(), whose own launch has to succeed.
    launcher->failure =
        std::make_exception_ptr(std::system_error(ENOENT, std::generic_category(), "/x/socat"));
    EXPECT_THROW(manager.start(configFor(host, port), target), std::system_error);
    // The exited 4000 is still in the slot, so a new process takes its place only after a
    // successful launch.
    EXPECT_EQ(manager.trackedProcessIdentifier(), 4000);
}

TEST_F(Start, ProbeFailureWhileClearingReachesTheCaller)
{
    checker->answers = {true};
    // canTerminateExistingSocat reads the list once; stopProcesses' own look-up fails.
    struct FailingSecondTime : FakeListenerProbe {
        std::vector<ListenerProcess> processes(const std::string& h, std::int64_t p) override
        {
            // True for the second call only, as the base class has counted the first. The count is
            // raised here by hand because the base is not reached, and a third call would be
            // answered normally again.
            if (processesCalls == 1) {
                ++processesCalls;
                throw std::system_error(EMFILE, std::generic_category(), "lsof");
            }
            return FakeListenerProbe::processes(h, p);
        }
    };
    auto failing = std::make_shared<FailingSecondTime>();
    failing->processesAnswer = {socat77};
    SocatManager failingManager("/usr/bin/socat", checker, launcher, failing, terminator,
                                [](std::chrono::milliseconds) {});
    EXPECT_THROW(failingManager.start(configFor(host, port), target), std::system_error);
    // The look-up fails before anything is signalled, so the foreign socat is left running.
    EXPECT_TRUE(terminator->calls.empty());
    EXPECT_TRUE(launcher->commands.empty());
}

TEST_F(Start, RestartSignalsTheOldForwarderAndStartsAgain)
{
    auto manager = makeManager();
    auto old = startTracked(manager);
    old->exitsOnTerminate = false; // still shutting down when the new start runs
    // The old forwarder is still running at this point, yet the start inside restart() is not
    // refused as already running, because the slot was given up first.
    EXPECT_EQ(manager.restart(configFor(host, port), target), 4001);
    EXPECT_EQ(old->terminateCalls, 1);
    EXPECT_EQ(manager.trackedProcessIdentifier(), 4001);
}

// ---- stop operations -----------------------------------------------------------------

class Stop : public SocatManagerFixture, public testing::Test {
protected:
    // Requires that the operation fails with exactly this error. Any other exception passes
    // through and fails the test.
    static void expectNoTrackedProcess(const std::function<void()>& operation)
    {
        try {
            operation();
            ADD_FAILURE() << "stopped something";
        } catch (const SocatManagerError& error) {
            EXPECT_EQ(error, SocatManagerError::noTrackedProcess());
        }
    }
};

TEST_F(Stop, SignalsTrackedForwarderOnceAndChildrenByPid)
{
    auto manager = makeManager();
    auto tracked = startTracked(manager);
    // The probe lists the tracked listener (IPv4 and IPv6), its forked children and a client.
    probe->processesAnswer = {{"socat", 4000}, {"socat", 4000}, {"socat", 5002},
                              {"iscsid", 900}, {"socat", 3001}, {"socat", 5002}};
    // The returned pids are sorted and free of duplicates. They include the tracked 4000 but not
    // 900, which is no socat.
    EXPECT_EQ(manager.stopProcesses(host, port), (std::vector<std::int32_t>{3001, 4000, 5002}));
    EXPECT_EQ(tracked->terminateCalls, 1);
    // Here the probe's order is kept: 5002 comes before 3001. Pid 4000 is missing because it was
    // already signalled through its own process object.
    EXPECT_EQ(terminator->calls, (std::vector<std::int32_t>{5002, 3001}));
    EXPECT_EQ(manager.trackedProcessIdentifier(), std::nullopt);
}

// Run as root the probe lists every user's processes. Another user's are skipped (neither
// signalled nor an error), so that every one of ours still is, and another user's socat is
// an unknown occupant: never reported as a forwarder, adopted or cleared.
TEST_F(Stop, AnotherUsersProcessesAreSkippedAndEveryOneOfOursSignalled)
{
    auto manager = makeManager();
    auto tracked = startTracked(manager);
    // Tells the fake terminator which pids belong to somebody else, so that the manager can find
    // out before it signals.
    terminator->otherUsers = {900, 901};
    // What the real terminator would answer, had it been asked.
    terminator->refusals = {{900, EPERM}, {901, EPERM}};
    probe->processesAnswer = {
        {"socat", 900}, {"socat", 4000}, {"socat", 5002}, {"socat", 901}, {"socat", 5003}};
    EXPECT_EQ(manager.stopProcesses(host, port), (std::vector<std::int32_t>{4000, 5002, 5003}));
    EXPECT_EQ(tracked->terminateCalls, 1);
    EXPECT_EQ(terminator->calls, (std::vector<std::int32_t>{5002, 5003}));

    // With only the other user's socat left, nothing is stopped and nothing fails.
    probe->processesAnswer = {{"socat", 900}};
    // The first stop emptied the slot, so there is nothing of ours left either.
    expectNoTrackedProcess([&] { manager.stopProcesses(host, port); });
    EXPECT_EQ(terminator->calls.size(), 2u);

    probe->listenerAnswer = ListenerProcess{"socat", 900};
    EXPECT_EQ(manager.runtimeStatus(host, port), SocatRuntimeStatus::occupiedByUnknownProcess("socat", 900));
    // With the port busy, start() has to decide whether it may clear the occupant, and another
    // user's socat must not qualify.
    checker->defaultAnswer = true;
    try {
        manager.start(configFor(host, port), target);
        ADD_FAILURE() << "started over another user's socat";
    } catch (const SocatManagerError& error) {
        EXPECT_EQ(error, SocatManagerError::portOccupiedByUnknownProcess(host, port));
    }
    EXPECT_EQ(terminator->calls.size(), 2u);
    // This one command is from startTracked(); the refused start added none.
    EXPECT_EQ(launcher->commands.size(), 1u);
}

TEST_F(Stop, ExitedTrackedProcessStillCountsAndIsTerminated)
{
    auto manager = makeManager();
    auto tracked = startTracked(manager);
    tracked->running = false;
    // The exit alone doesn't empty the slot; a stop or a new start does.
    EXPECT_EQ(manager.trackedProcessIdentifier(), 4000);
    EXPECT_EQ(manager.stopProcesses(host, port), (std::vector<std::int32_t>{4000}));
    // Unlike a start, which replaces an exited forwarder silently, a stop still passes the request
    // on to the process object.
    EXPECT_EQ(tracked->terminateCalls, 1);
    EXPECT_EQ(manager.trackedProcessIdentifier(), std::nullopt);
}

TEST_F(Stop, NothingToStopGivesNoTrackedProcess)
{
    auto manager = makeManager();
    probe->processesAnswer = {nginx812};
    expectNoTrackedProcess([&] { manager.stopProcesses(host, port); });
    expectNoTrackedProcess([&] { manager.stop(host, port); });
    expectNoTrackedProcess([&] { manager.stopExternalSocatProcesses(host, port); });
    expectNoTrackedProcess([&] { manager.stop(); });
    EXPECT_TRUE(terminator->calls.empty());

    // Without probe or terminator, a socat on the port cannot be reached.
    probe->processesAnswer = {socat77};
    // A second manager on the same fakes, so the probe's call count runs on across both.
    auto blind = makeManager(true, false);
    expectNoTrackedProcess([&] { blind.stopProcesses(host, port); });
    // One look-up for each of the three calls that name a host and port. The plain stop() needs
    // none, and without a terminator the probe is not asked at all.
    EXPECT_EQ(probe->processesCalls, 3);
}

TEST_F(Stop, ExternalStopLeavesTrackedSlotAloneAndExcludesNothing)
{
    auto manager = makeManager();
    auto tracked = startTracked(manager);
    probe->processesAnswer = {{"socat", 4000}, socat77};
    // Pid 4000 is treated like any other socat on the port although it is tracked. The result is
    // sorted, whereas the signals below follow the probe's order.
    EXPECT_EQ(manager.stopExternalSocatProcesses(host, port), (std::vector<std::int32_t>{77, 4000}));
    EXPECT_EQ(terminator->calls, (std::vector<std::int32_t>{4000, 77}));
    EXPECT_EQ(tracked->terminateCalls, 0);
    // The slot still holds 4000 because this operation works by pid and doesn't touch the tracked
    // process object.
    EXPECT_EQ(manager.trackedProcessIdentifier(), 4000);
}

TEST_F(Stop, TerminatorRefusalStopsAtOnceKeepingEarlierWork)
{
    auto manager = makeManager();
    auto tracked = startTracked(manager);
    probe->processesAnswer = {socat77, socatChild78, {"socat", 79}};
    // Pid 78 is not marked as another user's, so the manager does ask for it, and the refusal
    // counts as an error instead of being skipped.
    terminator->refusals[78] = EPERM;
    try {
        manager.stopProcesses(host, port);
        FAIL() << "no error";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), EPERM);
    }
    // The refusal at 78 ends the loop, so 79 is never tried and 77 stays signalled.
    EXPECT_EQ(terminator->calls, (std::vector<std::int32_t>{77, 78}));
    EXPECT_EQ(tracked->terminateCalls, 1);
    // The tracked forwarder is signalled and its slot emptied before the others, so a later
    // failure doesn't bring it back.
    EXPECT_EQ(manager.trackedProcessIdentifier(), std::nullopt);
}

TEST_F(Stop, ProbeFailureAfterTrackedStopReachesTheCaller)
{
    auto manager = makeManager();
    auto tracked = startTracked(manager);
    probe->processesFailure =
        std::make_exception_ptr(std::system_error(ENOENT, std::generic_category(), "lsof"));
    EXPECT_THROW(manager.stopProcesses(host, port), std::system_error);
    // The probe is asked only after the tracked forwarder has been dealt with, so a broken look-up
    // can't prevent that stop.
    EXPECT_EQ(tracked->terminateCalls, 1);
    EXPECT_EQ(manager.trackedProcessIdentifier(), std::nullopt);
}

TEST_F(Stop, PlainStopSignalsOnlyTheTrackedForwarder)
{
    auto manager = makeManager();
    auto tracked = startTracked(manager);
    probe->processesAnswer = {socat77};
    manager.stop();
    EXPECT_EQ(tracked->terminateCalls, 1);
    // Without a host and port there is nothing to look up, so socat 77 goes unnoticed.
    EXPECT_EQ(probe->processesCalls, 0);
    EXPECT_TRUE(checker->calls.empty());
    EXPECT_EQ(manager.trackedProcessIdentifier(), std::nullopt);
}

// ---- exit watch ------------------------------------------------------------------------

// Every forwarder launched is handed to the exit watch, and taken back before any stop of
// ours signals it, so that only an end nobody asked for is reported.
class RecordingExitWatch : public BrevantCore::ForwarderExitWatching {
public:
    // Only a reference is kept, so the launcher must outlive this object.
    explicit RecordingExitWatch(FakeSocatProcessLauncher& launcher) : launcher_(launcher) {}
    void watch(std::int32_t pid) override { events.push_back("watch " + std::to_string(pid)); }
    void forget(std::int32_t pid) override
    {
        // The fake launcher numbers its processes from 4000 in launch order, so 4001 is at index
        // 1. at() throws for a pid that it never handed out.
        const auto& process = launcher_.processes.at(static_cast<std::size_t>(pid - 4000));
        // The suffix appears if the process was signalled before being taken back. The expected
        // list has none, so a wrong order shows up as different text.
        events.push_back("forget " + std::to_string(pid) +
                         (process->terminateCalls == 0 ? "" : " after a signal"));
    }
    std::vector<std::string> events;

private:
    FakeSocatProcessLauncher& launcher_;
};

TEST(SocatManagerExitWatch, LaunchesAreWatchedAndOwnStopsTakenBackFirst)
{
    auto checker = std::make_shared<FakePortChecker>();
    auto launcher = std::make_shared<FakeSocatProcessLauncher>();
    auto watch = std::make_shared<RecordingExitWatch>(*launcher);
    SocatManager manager(
        "/usr/bin/socat", checker, launcher, std::make_shared<FakeListenerProbe>(),
        std::make_shared<FakeProcessTerminator>(), [](std::chrono::milliseconds) {}, nullptr, watch);
    const TargetEndpoint target{"192.0.2.10", 3260};
    manager.start(configFor(host, port), target);
    manager.restart(configFor(host, port), target);
    manager.stopProcesses(host, port);
    manager.start(configFor(host, port), target);
    manager.stop();
    // Read in pairs, one for each forwarder. restart() takes back 4000 before it watches 4001, and
    // stopProcesses() and the plain stop() take back 4001 and 4002 in the same way.
    EXPECT_EQ(watch->events, (std::vector<std::string>{"watch 4000", "forget 4000", "watch 4001",
                                                       "forget 4001", "watch 4002", "forget 4002"}));
}

} // namespace
