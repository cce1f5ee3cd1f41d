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
};

QUOREL_APP_TEST_MAIN(ConnectionRefresherTest)
#include "ConnectionRefresherTest.moc"
