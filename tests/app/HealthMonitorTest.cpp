/*
 * Drives the periodic health check by hand, without waiting for real time to pass. The harness's
 * scheduler serves as both clock and record: its intervals list grows with each arming,
 * isPending() tells whether a check is waiting, and fire() sets that check off, or returns false
 * when there is none. A pass runs asynchronously, so settle() has to follow fire() before results
 * are read; what is checked between the two describes a pass still under way. Launches, lookups
 * and terminations are counted by the harness's fakes.
 */
#include "ModelHarness.h"
#include "TestEnvironment.h"

#include <QSignalSpy>

using BrevantApp::AppViewModel;
using BrevantAppTest::ModelHarness;
using BrevantCore::ForwarderConfig;
using BrevantCore::ServiceStatus;
using std::chrono::seconds;

namespace {

// The defaults with another pace; auto start is written explicitly and is off unless a test asks
// for a running forwarder.
ForwarderConfig configWith(std::int64_t interval, bool autoStart = false)
{
    ForwarderConfig config = ForwarderConfig::defaults();
    config.checkIntervalSeconds = interval;
    config.autoStart = autoStart;
    return config;
}

} // namespace

// The periodic health check: its pace, that it is re-armed only after a pass is done, that
// a restart never doubles it, and that quitting stops the forwarder and ends the checks.
class HealthMonitorTest : public QObject {
    Q_OBJECT

private slots:
    // The pace has a floor of five seconds: 1, 0 and -10 all come out as 5, while 5 itself and 60
    // are kept as configured.
    void pace_data()
    {
        QTest::addColumn<qlonglong>("configured");
        QTest::addColumn<qlonglong>("expected");
        QTest::newRow("1") << 1LL << 5LL;
        QTest::newRow("0") << 0LL << 5LL;
        QTest::newRow("-10") << -10LL << 5LL;
        QTest::newRow("5") << 5LL << 5LL;
        QTest::newRow("60") << 60LL << 60LL;
    }
    void pace()
    {
        QFETCH(qlonglong, configured);
        QFETCH(qlonglong, expected);
        ModelHarness harness;
        harness.writeConfig(configWith(configured));
        AppViewModel& model = harness.startAndWait();
        QCOMPARE(harness.scheduler->intervals, std::vector<seconds>{seconds(expected)});
        // The first check comes one interval after start-up, not at once.
        QVERIFY(!model.state().snapshot().lastCheckAt);

        QSignalSpy passes(&model.monitor(), &BrevantApp::HealthMonitor::passFinished);
        QVERIFY(harness.scheduler->fire());
        // Not re-armed while the pass is still under way.
        QVERIFY(!harness.scheduler->isPending());
        harness.settle();
        QCOMPARE(passes.count(), 1);
        QVERIFY(model.state().snapshot().lastCheckAt);
        // One entry from start-up and one from the finished pass, both at the same pace; a third
        // would mean the pass armed twice.
        QCOMPARE(harness.scheduler->intervals, (std::vector<seconds>{seconds(expected), seconds(expected)}));
    }

    void unsavedIntervalEditSetsTheNextPace()
    {
        ModelHarness harness;
        AppViewModel& model = harness.startAndWait();
        // As on the settings page, unsaved: the check's snapshot leaves the edit alone.
        model.draft().setCheckIntervalSeconds(30);
        QVERIFY(harness.scheduler->fire());
        harness.settle();
        // The pace follows the draft at 30 while the file still says 60, so the pass neither
        // dropped the edit nor saved it.
        QCOMPARE(harness.scheduler->intervals.back(), seconds(30));
        QCOMPARE(harness.readConfig().checkIntervalSeconds, 60);
    }

    void checkStartsAMissingForwarder()
    {
        ModelHarness harness;
        harness.writeConfig(configWith(60, true));
        AppViewModel& model = harness.startAndWait();
        QCOMPARE(model.state().status(), ServiceStatus::running);
        // Nothing here reports the end of the process, so the check itself has to notice it.
        harness.launcher->processes.front()->running = false;
        QVERIFY(harness.scheduler->fire());
        harness.settle();
        // One launch from auto start and one from the check; the identifier 4001 below belongs to
        // the second process.
        QCOMPARE(harness.launcher->commands.size(), std::size_t(2));
        QCOMPARE(model.state().status(), ServiceStatus::running);
        QCOMPARE(model.state().processIdentifierText(), QStringLiteral("4001"));
        QVERIFY(model.state().lastCheckText() != QStringLiteral("尚未检查"));
    }

    void restartLeavesExactlyOneMonitor()
    {
        ModelHarness harness;
        AppViewModel& model = harness.startAndWait();
        QSignalSpy passes(&model.monitor(), &BrevantApp::HealthMonitor::passFinished);
        model.monitor().start();
        model.monitor().start();
        // Start-up armed once and the two calls above once each, which makes three entries, though
        // just one check may be waiting.
        QCOMPARE(harness.scheduler->intervals.size(), std::size_t(3));

        // A pass in flight when the monitor is replaced ends without arming a second one.
        QVERIFY(harness.scheduler->fire());
        // Replaces the monitor between fire() and settle(), while the pass is in flight. This
        // start adds the fourth entry, and the old pass must not add a fifth when it ends.
        model.monitor().start();
        harness.settle();
        QCOMPARE(harness.scheduler->intervals.size(), std::size_t(4));
        QVERIFY(harness.scheduler->isPending());
        QVERIFY(harness.scheduler->fire());
        harness.settle();
        // The pass whose monitor was replaced still reports its end, so two are counted, but only
        // the one fired afterwards arms again and brings the entries to five.
        QCOMPARE(passes.count(), 2);
        QCOMPARE(harness.scheduler->intervals.size(), std::size_t(5));
    }

    void quitStopsTheForwarderAndTheChecks()
    {
        ModelHarness harness;
        harness.writeConfig(configWith(60, true));
        AppViewModel& model = harness.startAndWait();
        QCOMPARE(model.state().status(), ServiceStatus::running);
        model.quitApplication();
        // The monitor is already down when quitApplication() returns, whereas the termination
        // waits for the forwarder's stop: no call before settle(), one after it.
        QVERIFY(!model.monitor().isRunning());
        QVERIFY(!harness.scheduler->isPending());
        QCOMPARE(harness.terminateCalls, 0);
        harness.settle();
        QCOMPARE(harness.terminateCalls, 1);
        QCOMPARE(harness.launcher->processes.front()->terminateCalls, 1);
        QVERIFY(harness.readLog().find("socat stopped") != std::string::npos);
        // A baseline taken after the quit: a check that still ran would look the target up again,
        // and a revival would raise the launch count above one.
        const int lookups = harness.resolver->lookupCount();
        QVERIFY(!harness.scheduler->fire());
        harness.settle();
        QCOMPARE(harness.resolver->lookupCount(), lookups);
        QCOMPARE(harness.launcher->commands.size(), std::size_t(1));
    }

    void quitDuringAHungCheck()
    {
        ModelHarness harness;
        harness.writeConfig(configWith(60, true));
        AppViewModel& model = harness.startAndWait();
        harness.resolver->hold();
        QVERIFY(harness.scheduler->fire());
        // The first lookup belongs to start-up and the second to the held check. Waiting for it
        // makes sure the quit lands in the middle of the check and not ahead of it.
        QVERIFY(harness.resolver->waitForLookups(2));
        // The lookup is ended at once, so the stop behind it runs without waiting for it.
        model.quitApplication();
        harness.settle();
        QCOMPARE(harness.terminateCalls, 1);
        QVERIFY(!harness.scheduler->isPending());
        QVERIFY(!model.monitor().isRunning());
        QCOMPARE(harness.launcher->processes.back()->running, false);
        // Undoes hold() before the harness is destroyed, so that nothing is left waiting on the
        // lookup.
        harness.resolver->release();
    }

    void quitDuringStartupStartsNoMonitor()
    {
        ModelHarness harness;
        // Uses start() and not startAndWait(), so the quit arrives before start-up is done and
        // before a first check is armed.
        AppViewModel& model = harness.start();
        model.quitApplication();
        harness.settle();
        QCOMPARE(harness.terminateCalls, 1);
        QVERIFY(!harness.scheduler->isPending());
        // Says more than isPending() does, which would also be false if a check had been armed and
        // then cancelled.
        QVERIFY(harness.scheduler->intervals.empty());
    }
};

QUOREL_APP_TEST_MAIN(HealthMonitorTest)
#include "HealthMonitorTest.moc"
