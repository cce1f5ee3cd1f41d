/*
 * Runs a controller, built over a fake target resolver and a fake process launcher, through a
 * queue and checks which results come back, on which thread and in what order. Each test hands the
 * queue an operation, a receiver object and a continuation, then spins the event loop until the
 * continuation has set a local flag or list. Holding the resolver freezes a start in the middle of
 * its lookup, which lets a test act while an operation is underway. What really ran is read from
 * the launcher's and resolver's records, separately from what was delivered.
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
#include "BrevantCore/Config/ConfigStore.h"
#include "BrevantCore/Logging/LogManager.h"
#include "BrevantCore/Process/SocatManager.h"
#include "BrevantCore/Service/ServiceController.h"

#include <QThread>
#include <vector>

using BrevantApp::ControllerQueue;
using BrevantCore::ServiceController;
using BrevantCore::ServiceSnapshot;

// The bridge between the UI thread and the controller's worker: results come back on the
// UI thread in order, a continuation for a destroyed receiver is dropped, and shutting
// down still runs what was queued.
class ControllerQueueTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and cleanup() after it, so recorded commands
    // and lookup counts start afresh every time.
    void init()
    {
        folder_ = std::make_unique<BrevantTest::TempDir>();
        resolver_ = std::make_shared<BrevantTest::FakeTargetResolver>();
        resolver_->answer("10.0.0.5", 3260);
        launcher_ = std::make_shared<BrevantTest::FakeSocatProcessLauncher>();
        controller_ = BrevantTest::fakedControllerBuilder(folder_->path(), resolver_, launcher_).controller();
    }
    void cleanup()
    {
        // The controller was built on the folder's path, so the fixture gives it up before the
        // folder.
        controller_.reset();
        folder_.reset();
    }

    void resultsArriveOnTheUiThreadInOrder()
    {
        ControllerQueue queue(controller_);
        QObject context;
        std::vector<std::string> order;
        bool onUiThread = true;
        // The name is captured by value because the parameter is gone once record() returns, long
        // before the continuation runs.
        const auto record = [&](const std::string& name) {
            return [&, name](const ServiceSnapshot&) {
                // The && latches: one continuation on a wrong thread leaves the flag false for
                // good.
                onUiThread = onUiThread && QThread::currentThread() == qApp->thread();
                order.push_back(name);
            };
        };
        queue.run(
            &context, [](ServiceController& c) { return c.load(); }, record("load"));
        queue.run(
            &context, [](ServiceController& c) { return c.start(); }, record("start"));
        queue.readLogs(&context, [&](const QString& log) {
            onUiThread = onUiThread && QThread::currentThread() == qApp->thread();
            // The log text shows that the read itself ran after the start, not merely that its
            // result was delivered later.
            order.push_back(log.contains(QStringLiteral("socat started")) ? "log after start" : "log");
        });
        queue.run(
            &context, [](ServiceController& c) { return c.stop(); }, record("stop"));
        // qWaitFor keeps processing events; a plain blocking wait on this thread would keep the
        // continuations from arriving.
        QVERIFY(QTest::qWaitFor([&] { return order.size() == 4; }, 10000));
        QCOMPARE(order, (std::vector<std::string>{"load", "start", "log after start", "stop"}));
        QVERIFY(onUiThread);
    }

    void continuationForADestroyedReceiverIsDropped()
    {
        ControllerQueue queue(controller_);
        resolver_->hold();
        bool called = false;
        auto context = std::make_unique<QObject>();
        queue.run(
            context.get(), [](ServiceController& c) { return c.start(); },
            [&](const ServiceSnapshot&) { called = true; });
        // The receiver must die while the start is in its lookup, so wait until that lookup has
        // begun.
        QVERIFY(resolver_->waitForLookups(1));
        context.reset();
        resolver_->release();
        // A marker behind the start: once it is back, the start's result has been handled.
        QObject marker;
        bool done = false;
        queue.readLogs(&marker, [&](const QString&) { done = true; });
        QVERIFY(QTest::qWaitFor([&] { return done; }, 10000));
        QVERIFY(!called);
        // The operation itself ran.
        QCOMPARE(launcher_->commands.size(), std::size_t(1));
    }

    void shutdownRunsWhatWasQueued()
    {
        auto queue = std::make_unique<ControllerQueue>(controller_);
        QObject context;
        bool delivered = false;
        queue->run(
            &context, [](ServiceController& c) { return c.start(); }, [](const ServiceSnapshot&) {});
        queue->run(
            &context, [](ServiceController& c) { return c.stop(); },
            [&](const ServiceSnapshot&) { delivered = true; });
        // Nothing waits after this line, so one launch and one terminate call prove that
        // destroying the queue finished both operations first.
        queue.reset();
        QCOMPARE(launcher_->commands.size(), std::size_t(1));
        QCOMPARE(launcher_->processes.front()->terminateCalls, 1);
        // Results still in the event queue when the queue went away are not delivered.
        QCoreApplication::processEvents();
        QVERIFY(!delivered);
    }

    void closingEndsAHeldLookupAndRefusesLaterOperations()
    {
        ControllerQueue queue(controller_);
        resolver_->hold();
        QObject context;
        bool done = false;
        std::optional<ServiceSnapshot> result;
        queue.run(
            &context, [](ServiceController& c) { return c.start(); },
            [&](const ServiceSnapshot& snapshot) {
                result = snapshot;
                done = true;
            });
        // Makes close() meet a lookup in progress rather than a start still waiting its turn.
        QVERIFY(resolver_->waitForLookups(1));
        bool stopped = false;
        queue.close(
            &context, [](ServiceController& c) { return c.stop(); },
            [&](const ServiceSnapshot&) { stopped = true; });
        // Starts true and only the continuation clears it, so the check means something only after
        // the extra wait below.
        bool refused = true;
        queue.run(
            &context, [](ServiceController& c) { return c.start(); },
            [&](const ServiceSnapshot&) { refused = false; });
        QVERIFY(QTest::qWaitFor([&] { return done && stopped; }, 10000));
        // The cancelled lookup ends the start: nothing launched, and no failure either.
        QCOMPARE(result->status, BrevantCore::ServiceStatus::stopped);
        QCOMPARE(launcher_->commands.size(), std::size_t(0));
        QCOMPARE(resolver_->lookupCount(), 1);
        // Nothing runs after the last operation.
        QTest::qWait(50);
        QVERIFY(refused);
        // Released only after the start has returned, which shows that closing ended the lookup,
        // not this call.
        resolver_->release();
    }

private:
    std::unique_ptr<BrevantTest::TempDir> folder_;
    std::shared_ptr<BrevantTest::FakeTargetResolver> resolver_;
    std::shared_ptr<BrevantTest::FakeSocatProcessLauncher> launcher_;
    std::shared_ptr<ServiceController> controller_;
};

QUOREL_APP_TEST_MAIN(ControllerQueueTest)
#include "ControllerQueueTest.moc"
