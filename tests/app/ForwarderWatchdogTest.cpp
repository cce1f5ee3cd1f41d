/*
 * Checks that a forwarder process reported as ended comes back by itself, and that it stays down
 * once quitting has begun. Every test gets its own queue, state, log preview and channel, built
 * over a fake resolver and a fake launcher in a temporary folder. A test starts the forwarder
 * through the queue, marks its fake process as dead, reports the end to the watchdog and then
 * spins the event loop until the outcome arrives. That outcome is read from the snapshots the
 * channel publishes with the revival origin and from the number of commands the launcher received.
 */
#include "TestEnvironment.h"
#include "support/FakeListenerProbe.h"
#include "support/FakePortChecker.h"
#include "support/FakeProcessTerminator.h"
#include "support/FakeSocatProcessLauncher.h"
#include "support/FakeTargetResolver.h"
#include "support/FakedControllerBuilder.h"
#include "support/TempDir.h"

#include "BrevantApp/Service/ControllerQueue.h"
#include "BrevantApp/Service/ForwarderWatchdog.h"
#include "BrevantApp/Service/LogPreview.h"
#include "BrevantApp/Service/ServiceChannel.h"
#include "BrevantApp/Service/ServiceState.h"
#include "BrevantCore/Config/ConfigStore.h"
#include "BrevantCore/Logging/LogManager.h"
#include "BrevantCore/Process/SocatManager.h"
#include "BrevantCore/Service/ServiceController.h"

#include <QCoreApplication>
#include <thread>
#include <vector>

using BrevantApp::ControllerQueue;
using BrevantApp::ForwarderWatchdog;
using BrevantCore::ServiceSnapshot;
using BrevantCore::ServiceStatus;

// An end reported from the exit watch's thread becomes a revival through the queue, whose
// snapshot is applied on the UI thread; after quitting began, ends are ignored.
class ForwarderWatchdogTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        folder_ = std::make_unique<BrevantTest::TempDir>();
        auto resolver = std::make_shared<BrevantTest::FakeTargetResolver>();
        resolver->answer("10.0.0.5", 3260);
        launcher_ = std::make_shared<BrevantTest::FakeSocatProcessLauncher>();
        auto builder = BrevantTest::fakedControllerBuilder(folder_->path(), resolver, launcher_);
        auto config = BrevantCore::ForwarderConfig::defaults();
        config.discoveryURL = *BrevantCore::Url::parse("http://discovery.test/target");
        // Has to come before controller->load(), so that the test's discovery URL is in the store
        // by the time the controller loads.
        builder.configStore()->save(config);
        auto controller = builder.controller();
        controller->load();
        queue_ = std::make_unique<ControllerQueue>(controller);
        state_ = std::make_unique<BrevantApp::ServiceState>(folder_->path() / "socat");
        logs_ = std::make_unique<BrevantApp::LogPreview>(*queue_);
        channel_ = std::make_unique<BrevantApp::ServiceChannel>(*queue_, *state_, *logs_);
    }
    // Runs init() backwards: the channel was built on the queue, the state and the preview, and
    // the preview on the queue, so each goes before what it was built on. The folder that holds
    // their files goes last.
    void cleanup()
    {
        channel_.reset();
        logs_.reset();
        state_.reset();
        queue_.reset();
        folder_.reset();
    }

    void anEndFromAnotherThreadBringsTheForwarderBack()
    {
        std::vector<ServiceSnapshot> applied;
        ForwarderWatchdog watchdog(*channel_, [] { return 60; });
        record(applied);
        startForwarder();
        launcher_->processes.at(0)->running = false;

        // Joined at once, so the report is complete before the wait begins. The lambda connected
        // in record() has the test object as its context and so runs in this thread, which is why
        // the vector needs no lock.
        std::thread([&] { watchdog.forwarderExited(4000); }).join();
        QTRY_COMPARE(applied.size(), std::size_t{1});
        QCOMPARE(applied.back().status, ServiceStatus::running);
        // The first fake process goes by 4000 and the next by 4001, so this tells the revived
        // process from the one that ended.
        QCOMPARE(applied.back().processIdentifier, std::optional<std::int32_t>(4001));
        QCOMPARE(launcher_->commands.size(), std::size_t{2});
    }

    void endsAfterQuittingBeganAreIgnored()
    {
        std::vector<ServiceSnapshot> applied;
        ForwarderWatchdog watchdog(*channel_, [] { return 60; });
        record(applied);
        startForwarder();
        launcher_->processes.at(0)->running = false;
        // Quitting closes the queue behind its stop, as ServiceActions::quit does.
        bool stopped = false;
        QObject context;
        channel_->close(
            &context, [](BrevantCore::ServiceController& c) { return c.stop(); },
            [&](const ServiceSnapshot&) { stopped = true; });
        // Reports the same dead process as the test above, but after close(), so the begun quit is
        // all that differs.
        watchdog.forwarderExited(4000);
        QTRY_VERIFY(stopped);
        QCoreApplication::processEvents();
        // A read still passes the closed queue, behind anything a revival could have queued.
        bool done = false;
        queue_->readLogs(&context, [&](const QString&) { done = true; });
        QTRY_VERIFY(done);
        QVERIFY(applied.empty());
        // Still the one launch from startForwarder(). A revival that launched a process without
        // publishing a snapshot would pass the check above but not this one.
        QCOMPARE(launcher_->commands.size(), std::size_t{1});
    }

private:
    // Keeps snapshots of revival origin and drops the rest, so a start or stop never counts as
    // one. The vector is captured by reference and must be alive whenever a revival is published.
    void record(std::vector<ServiceSnapshot>& applied)
    {
        connect(channel_.get(), &BrevantApp::ServiceChannel::snapshotApplied, this,
                [&applied](const ServiceSnapshot& s, BrevantApp::SnapshotOrigin origin) {
                    if (origin == BrevantApp::SnapshotOrigin::revival) {
                        applied.push_back(s);
                    }
                });
    }

    // Runs start() through the queue and spins the event loop until the snapshot handed back says
    // running; a snapshot with another status leaves the flag false, and the wait then fails.
    void startForwarder()
    {
        bool started = false;
        QObject context;
        queue_->run(
            &context, [](BrevantCore::ServiceController& c) { return c.start(); },
            [&](const ServiceSnapshot& s) { started = s.status == ServiceStatus::running; });
        QTRY_VERIFY(started);
    }

    // Declared in the order init() fills them, so that plain destruction, which goes backwards,
    // would also take the users down before what they use.
    std::unique_ptr<BrevantTest::TempDir> folder_;
    std::shared_ptr<BrevantTest::FakeSocatProcessLauncher> launcher_;
    std::unique_ptr<ControllerQueue> queue_;
    std::unique_ptr<BrevantApp::ServiceState> state_;
    std::unique_ptr<BrevantApp::LogPreview> logs_;
    std::unique_ptr<BrevantApp::ServiceChannel> channel_;
};

QUOREL_APP_TEST_MAIN(ForwarderWatchdogTest)
#include "ForwarderWatchdogTest.moc"
