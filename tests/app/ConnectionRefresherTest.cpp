#include "ModelHarness.h"
#include "TestEnvironment.h"

#include "BrevantApp/ConnectionRefresher.h"
#include "BrevantApp/ServiceState.h"

#include <QWidget>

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
        auto* refresher = new ConnectionRefresher(model.queue(), model.state(), &window);
        QVERIFY(!refresher->isActive());

        models.probe->connectionsAnswer = 3;
        window.show();
        QVERIFY(refresher->isActive());
        QTRY_COMPARE_WITH_TIMEOUT(model.state().snapshot().connections, std::optional<std::int64_t>(3),
                                  3 * ConnectionRefresher::intervalMilliseconds);

        window.hide();
        QVERIFY(!refresher->isActive());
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
