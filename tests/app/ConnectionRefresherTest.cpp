#include "ModelHarness.h"
#include "TestEnvironment.h"

#include "BrevantApp/Service/ConnectionRefresher.h"
#include "BrevantApp/Service/ServiceChannel.h"
#include "BrevantApp/Service/ServiceState.h"

#include <QWidget>
#include <system_error>

using BrevantApp::ConnectionRefresher;

// The count on screen follows the connections while the window is visible, through the
// controller's queue, and nothing is asked while it is hidden.
class ConnectionRefresherTest : public QObject {
    Q_OBJECT

private slots:
    void refreshesOnlyWhileTheWindowIsVisible()
    {
        BrevantAppTest::ModelHarness models;
        auto& model = models.startAndWait();
        model.startService();
        models.settle();
        QWidget window;
        auto* refresher = new ConnectionRefresher(model.channel(), &window);
        QVERIFY(!refresher->isActive());

        models.probe->connectionsAnswer = 3;
        window.show();
        QVERIFY(refresher->isActive());
        QTRY_COMPARE_WITH_TIMEOUT(model.state().snapshot().connections, std::optional<std::int64_t>(3),
                                  3 * ConnectionRefresher::intervalMilliseconds);

        window.hide();
        QVERIFY(!refresher->isActive());
    }

    // Whether the window is open never changes what is told: with a threshold of 3, a
    // failure is told at the third failed check (start-up and two health checks), however
    // many refreshes of a visible window come in between.
    void refreshesNeverCountTowardsTheFailureThreshold()
    {
        BrevantAppTest::ModelHarness models;
        auto config = BrevantCore::ForwarderConfig::defaults();
        config.autoStart = true;
        config.failureThreshold = 3;
        models.writeConfig(config);
        // socat cannot be launched: every start, and so every check that tries again, fails.
        models.launcher->failure =
            std::make_exception_ptr(std::system_error(ENOENT, std::generic_category(), "/usr/bin/socat"));
        auto& model = models.startAndWait();
        QCOMPARE(model.state().status(), BrevantCore::ServiceStatus::failed);

        QWidget window;
        new ConnectionRefresher(model.channel(), &window);
        int refreshes = 0;
        connect(&model.channel(), &BrevantApp::ServiceChannel::snapshotApplied, this,
                [&](const BrevantCore::ServiceSnapshot&, BrevantApp::SnapshotOrigin origin) {
                    refreshes += origin == BrevantApp::SnapshotOrigin::refresh ? 1 : 0;
                });
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(refreshes >= 2, 4 * ConnectionRefresher::intervalMilliseconds);
        QCOMPARE(*models.notifications, QStringList{});

        QVERIFY(models.scheduler->fire());
        models.settle();
        QCOMPARE(*models.notifications, QStringList{});
        QVERIFY(models.scheduler->fire());
        models.settle();
        QCOMPARE(*models.notifications, QStringList{QStringLiteral("转发失败")});
    }

    // A refresh that only moves the count redraws only what shows it; anything else shown
    // still goes through the one change signal.
    void aCountAloneIsItsOwnChange()
    {
        BrevantApp::ServiceState state("/usr/bin/socat");
        int changed = 0;
        int counts = 0;
        connect(&state, &BrevantApp::ServiceState::changed, [&] { ++changed; });
        connect(&state, &BrevantApp::ServiceState::connectionsChanged, [&] { ++counts; });
        BrevantCore::ServiceSnapshot snapshot;
        snapshot.status = BrevantCore::ServiceStatus::running;
        snapshot.socatRuntimeStatus = BrevantCore::SocatRuntimeStatus::trackedSocat(4000);
        snapshot.connections = 1;
        state.apply(snapshot);
        QCOMPARE(changed, 1);
        snapshot.connections = 2;
        state.apply(snapshot);
        state.apply(snapshot);
        QCOMPARE(changed, 1);
        QCOMPARE(counts, 1);
        QCOMPARE(state.snapshot().connections, std::optional<std::int64_t>(2));
        snapshot.status = BrevantCore::ServiceStatus::failed;
        snapshot.connections = 0;
        state.apply(snapshot);
        QCOMPARE(changed, 2);
        QCOMPARE(counts, 1);
    }
};

QUOREL_APP_TEST_MAIN(ConnectionRefresherTest)
#include "ConnectionRefresherTest.moc"
