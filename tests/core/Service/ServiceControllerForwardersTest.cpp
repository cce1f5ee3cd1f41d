// Several forwarders side by side: one controller each, on a configuration they share, each
// run by an executor of its own. What one does (or waits for) never holds up another.

#include "core/Service/ControllerHarness.h"

#include "BrevantCore/Service/ConfigPersistence.h"
#include "BrevantCore/Service/SerialExecutor.h"
#include "BrevantCore/Support/AtomicFileWriter.h"

#include <algorithm>
#include <future>
#include <gtest/gtest.h>

namespace {

using BrevantCore::AdditionalForwarder;
using BrevantCore::ConfigPersistence;
using BrevantCore::ForwarderConfig;
using BrevantCore::ForwarderKey;
using BrevantCore::SerialExecutor;
using BrevantCore::ServiceController;
using BrevantCore::ServiceSnapshot;
using BrevantCore::ServiceStatus;
using BrevantCore::TargetEndpoint;
using BrevantTest::ControllerHarness;
using namespace std::chrono_literals;

// What one forwarder brings of its own: its discovery answers and everything below its
// forwarder manager.
struct OwnParts {
    std::shared_ptr<BrevantTest::FakeTargetResolver> resolver =
        std::make_shared<BrevantTest::FakeTargetResolver>();
    std::shared_ptr<BrevantTest::FakePortChecker> portChecker =
        std::make_shared<BrevantTest::FakePortChecker>();
    std::shared_ptr<BrevantTest::FakeListenerProbe> probe =
        std::make_shared<BrevantTest::FakeListenerProbe>();
    std::shared_ptr<BrevantTest::FakeSocatProcessLauncher> launcher =
        std::make_shared<BrevantTest::FakeSocatProcessLauncher>();
    std::shared_ptr<BrevantTest::FakeProcessTerminator> terminator =
        std::make_shared<BrevantTest::FakeProcessTerminator>();
    // Must stay below the four fakes it is given: default member initializers run in declaration
    // order, so moving it up would hand it empty pointers. The last argument is a callback that
    // returns at once, so a wait asked of it costs the test no real time.
    std::shared_ptr<BrevantCore::SocatManager> manager = std::make_shared<BrevantCore::SocatManager>(
        "/usr/bin/socat", portChecker, launcher, probe, terminator, [](std::chrono::milliseconds) {});
    SerialExecutor executor;

    std::vector<std::string> launchedArguments() const
    {
        std::vector<std::string> result;
        for (const auto& command : launcher->commands) {
            std::string line;
            for (const auto& argument : command.arguments()) {
                line += (line.empty() ? "" : " ") + argument;
            }
            result.push_back(line);
        }
        return result;
    }
};

class ServiceControllerForwardersTest : public testing::Test, protected ControllerHarness {
protected:
    // The controllers are members and so already exist when this body runs; the configuration
    // saved here reaches them through the load each test does later.
    ServiceControllerForwardersTest()
    {
        // Keeps the two launchers' process numbers apart: the first forwarder's socat is logged as
        // PID 4000 and the backup's as 5000, so a log line shows whose launcher was used.
        backupParts.launcher->nextPid = 5000;
        auto value = config();
        // Set here and in the backup's entry, so that loading is enough to start both forwarders.
        value.autoStart = true;
        value.additionalForwarders.push_back(backupEntry());
        store->save(value);
        firstParts.resolver->answer("192.0.2.10", 3260);
        backupParts.resolver->answer("198.51.100.7", 3261);
    }

    ~ServiceControllerForwardersTest() override
    {
        // Never leave a worker waiting on a held lookup.
        firstParts.resolver->release();
        backupParts.resolver->release();
        // The queued operations hold references to the controllers, which are declared after the
        // parts and therefore destroyed before them. Shutting the executors down here, while the
        // controllers still exist, keeps an operation from running on a destroyed one. The
        // releases come first because a worker may still be inside a held lookup.
        firstParts.executor.shutdown();
        backupParts.executor.shutdown();
    }

    // Listens on the same host as the first forwarder but on 18083 instead of 18082, so the two do
    // not clash. The last test reuses it under another name precisely to get a clash.
    static AdditionalForwarder backupEntry()
    {
        AdditionalForwarder entry;
        entry.name = "backup";
        entry.listenHost = "127.0.0.1";
        entry.listenPort = 18083;
        entry.discoveryURL = BrevantTest::url("http://backup.test/where");
        entry.autoStart = true;
        entry.recentListenPorts = {18083};
        return entry;
    }

    // Runs the operation on the executor of the given parts and returns without waiting for it.
    // The caller has to pass the controller that belongs to those parts; nothing here checks the
    // pairing.
    std::future<ServiceSnapshot> submit(OwnParts& parts, ServiceController& on,
                                        std::function<ServiceSnapshot(ServiceController&)> operation)
    {
        // Shared because the completion callback needs the promise after this function has
        // returned, and a std::promise cannot be copied into it.
        auto promise = std::make_shared<std::promise<ServiceSnapshot>>();
        auto future = promise->get_future();
        parts.executor.submit<ServiceSnapshot>(
            [&on, operation] { return operation(on); },
            [promise](ServiceSnapshot snapshot) { promise->set_value(snapshot); });
        return future;
    }

    // Puts a limit on the wait, so a blocked operation becomes a test failure and a default
    // snapshot instead of a hang. A future can be passed once after it is ready, because get()
    // leaves it without a state.
    static ServiceSnapshot await(std::future<ServiceSnapshot>& future)
    {
        if (future.wait_for(20s) != std::future_status::ready) {
            ADD_FAILURE() << "operation did not finish";
            return {};
        }
        return future.get();
    }

    // The first forwarder goes first, and the expected log order depends on that. Both loads run
    // on the test's own thread, not on the executors.
    void loadBoth()
    {
        first.load(true);
        backup.load(true);
    }

    // Both controllers get this one object, which is how a target stored by one ends up in the
    // same file as the other's. It is declared before them because their initializers use it.
    std::shared_ptr<ConfigPersistence> persistence = std::make_shared<ConfigPersistence>(store);
    OwnParts firstParts;
    OwnParts backupParts;
    ServiceController first{persistence, ForwarderKey::first(), logs, firstParts.resolver, firstParts.manager,
                            nullptr,     BrevantTest::fixedNow};
    ServiceController backup{persistence,
                             ForwarderKey::additional("backup"),
                             logs,
                             backupParts.resolver,
                             backupParts.manager,
                             nullptr,
                             BrevantTest::fixedNow};
};

TEST_F(ServiceControllerForwardersTest, EachRelaysToItsOwnTargetAndLogsUnderItsName)
{
    loadBoth();

    // An assertion rather than an expectation, since the lines below index element 0.
    ASSERT_EQ(firstParts.launchedArguments().size(), 1u);
    EXPECT_NE(firstParts.launchedArguments()[0].find("TCP-LISTEN:18082,bind=127.0.0.1"), std::string::npos);
    EXPECT_NE(firstParts.launchedArguments()[0].find("TCP:192.0.2.10:3260"), std::string::npos);
    ASSERT_EQ(backupParts.launchedArguments().size(), 1u);
    EXPECT_NE(backupParts.launchedArguments()[0].find("TCP-LISTEN:18083,bind=127.0.0.1"), std::string::npos);
    EXPECT_NE(backupParts.launchedArguments()[0].find("TCP:198.51.100.7:3261"), std::string::npos);
    EXPECT_EQ(backupParts.resolver->requestedURLs(), std::vector<std::string>{"http://backup.test/where"});

    // "Configuration loaded" appears once and without a name, although both controllers load; the
    // backup's lines carry its name in brackets.
    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              "Configuration loaded",
                              "Auto start enabled: starting forwarding service",
                              "socat started [PID=4000]: 127.0.0.1:18082 -> 192.0.2.10:3260",
                              "[backup] Auto start enabled: starting forwarding service",
                              "[backup] socat started [PID=5000]: 127.0.0.1:18083 -> 198.51.100.7:3261",
                          }));

    // Each target is stored with its own forwarder.
    const auto saved = savedConfig();
    EXPECT_EQ(saved.target, TargetEndpoint("192.0.2.10", 3260));
    ASSERT_EQ(saved.additionalForwarders.size(), 1u);
    EXPECT_EQ(saved.additionalForwarders[0].target, TargetEndpoint("198.51.100.7", 3261));

    const auto view = backup.refreshRuntimeStatus();
    EXPECT_EQ(view.status, ServiceStatus::running);
    EXPECT_EQ(view.config.name, "backup");
    EXPECT_EQ(view.config.listenPort, 18083);
    EXPECT_EQ(view.currentTarget, TargetEndpoint("198.51.100.7", 3261));
    EXPECT_EQ(first.refreshRuntimeStatus().config.additionalForwarders.size(), 1u);
}

// The file with the target the backup stored can reach the backup's fleet before the backup's
// own snapshot does: the settings seen before it then differ only in that target, which is no
// reason to restart the backup's forwarder; a moved listen port still is.
TEST_F(ServiceControllerForwardersTest, ASavedFileRestartsTheBackupOnlyForWhatTheSettingsChanged)
{
    // Taken before the loads, while the backup has no target yet. That makes it the outdated view
    // that is applied after the backup has looked up and stored its target.
    const auto before = ConfigPersistence::viewOf(savedConfig(), ForwarderKey::additional("backup"));
    ASSERT_TRUE(before);
    ASSERT_FALSE(before->target);
    loadBoth();
    ASSERT_EQ(backupParts.launchedArguments().size(), 1u);

    backup.applySavedConfig(*before);
    EXPECT_EQ(backupParts.launchedArguments().size(), 1u);

    // Still lacks the target, so compared with the first call only the port differs: 18083 becomes
    // 18093, and the launches go from one to two.
    auto moved = *before;
    moved.listenPort = 18093;
    backup.applySavedConfig(moved);
    EXPECT_EQ(backupParts.launchedArguments().size(), 2u);
    const auto lines = logLines();
    // A count of one also shows that the first applySavedConfig wrote no restart line.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "[backup] Configuration changed while running: restarting socat"),
              1);
}

// The operations of the first forwarder while the backup's discovery server does not answer.
TEST_F(ServiceControllerForwardersTest, AHungLookupOfOneHoldsUpNoOperationOfTheOther)
{
    loadBoth();
    // Has to follow the loads, because the backup's start needs an answered lookup. That was
    // lookup one, so waiting for two below means the health check has reached the resolver and is
    // held there.
    backupParts.resolver->hold();
    auto hung = submit(backupParts, backup, [](ServiceController& c) { return c.healthCheck(); });
    ASSERT_TRUE(backupParts.resolver->waitForLookups(2));

    struct Operation {
        const char* name;
        std::function<ServiceSnapshot(ServiceController&)> run;
        ServiceStatus after;
    };
    // The order matters, as each operation begins from the state the one before it left: start
    // needs the preceding stop in order to launch anything, and the revival needs a running
    // forwarder whose process it can end.
    const std::vector<Operation> operations = {
        {"stop", [](ServiceController& c) { return c.stop(); }, ServiceStatus::stopped},
        {"start", [](ServiceController& c) { return c.start(); }, ServiceStatus::running},
        {"check", [](ServiceController& c) { return c.checkNow(); }, ServiceStatus::running},
        {"health check", [](ServiceController& c) { return c.healthCheck(); }, ServiceStatus::running},
        {"restart", [](ServiceController& c) { return c.restart(); }, ServiceStatus::running},
        {"revival",
         [&](ServiceController& c) {
             // The process number is read while the forwarder is still tracked; then the fake
             // process is marked as ended, so reviveForwarder finds the one it is asked about
             // gone.
             const auto pid = *firstParts.manager->trackedProcessIdentifier();
             firstParts.launcher->processes.back()->running = false;
             return c.reviveForwarder(pid);
         },
         ServiceStatus::running},
    };
    for (const auto& operation : operations) {
        auto done = submit(firstParts, first, operation.run);
        EXPECT_EQ(await(done).status, operation.after) << operation.name;
    }
    // A zero wait merely polls. As an expectation it lets the test go on to the release even when
    // it fails.
    EXPECT_NE(hung.wait_for(0s), std::future_status::ready) << "the backup's lookup is still held";
    // One launch comes from loading, then one each from start, restart and the revival: 1 + 1 + 1
    // + 1 = 4. The check and the health check find the forwarder running and add none.
    EXPECT_EQ(firstParts.launcher->commands.size(), 4u) << "started, restarted and revived";

    backupParts.resolver->release();
    EXPECT_EQ(await(hung).status, ServiceStatus::running);
}

TEST_F(ServiceControllerForwardersTest, AnEntryThatIsNotUsedIsLoggedAndNeverStarted)
{
    auto value = savedConfig();
    auto clash = backupEntry();
    clash.name = "clash";
    value.additionalForwarders.push_back(clash);
    // Encoded and written straight to the file instead of through store->save, so the clash is
    // already there when the configuration is loaded.
    BrevantCore::AtomicFileWriter::write(configFile, BrevantCore::ConfigStore::encode(value), 0600);

    first.load(true);
    // Borrows the backup's resolver and manager. The backup controller is never loaded in this
    // test, so an empty command list on that launcher shows that the refused start launched
    // nothing.
    ServiceController clashing{persistence,
                               ForwarderKey::additional("clash"),
                               logs,
                               backupParts.resolver,
                               backupParts.manager,
                               nullptr,
                               BrevantTest::fixedNow};
    EXPECT_EQ(clashing.start().status, ServiceStatus::failed);
    EXPECT_TRUE(backupParts.launcher->commands.empty());

    const auto lines = logLines();
    ASSERT_GE(lines.size(), 2u);
    // Comes from the first controller's load, right after its "Configuration loaded", and so has
    // no name in brackets; the last line comes from the clashing controller's own start and has
    // one.
    EXPECT_EQ(lines[1],
              R"(ERROR: Additional forwarder "clash" is not used: listenAddressInUse(host: "127.0.0.1", )"
              R"(port: 18083, forwarder: "backup"))");
    EXPECT_EQ(lines.back(),
              R"([clash] ERROR: Failed to start service: forwarder "clash" is not in the configuration)");
}

} // namespace
