#include "TestEnvironment.h"

#include "BrevantApp/TrayHostWatcher.h"

#include <QSignalSpy>

using BrevantApp::TrayHostWatcher;
using namespace std::chrono_literals;

// When the tray icon is put up: at once with a tray host, later when one appears within
// the first minute, never after that.
class TrayHostWatcherTest : public QObject {
    Q_OBJECT

private slots:
    void reportsTheHostOnce_data()
    {
        QTest::addColumn<int>("availableFromProbe");
        QTest::addColumn<int>("expectedSignals");
        QTest::addColumn<int>("expectedProbes");
        // Probe 1 is the one start() makes; then one each 10 ms for at most 10 polls.
        QTest::newRow("host already there") << 1 << 1 << 1;
        QTest::newRow("host starts a little later") << 4 << 1 << 4;
        QTest::newRow("host appears on the last poll") << 11 << 1 << 11;
        QTest::newRow("host too late") << 12 << 0 << 11;
        QTest::newRow("never a host") << 1000 << 0 << 11;
    }
    void reportsTheHostOnce()
    {
        QFETCH(int, availableFromProbe);
        QFETCH(int, expectedSignals);
        QFETCH(int, expectedProbes);
        int probes = 0;
        TrayHostWatcher watcher([&] { return ++probes >= availableFromProbe; }, 10ms, 100ms);
        QSignalSpy available(&watcher, &TrayHostWatcher::trayHostAvailable);
        watcher.start();
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.isPolling(), 10000);
        QCOMPARE(available.count(), expectedSignals);
        QCOMPARE(probes, expectedProbes);
    }
};

QUOREL_APP_TEST_MAIN(TrayHostWatcherTest)
#include "TrayHostWatcherTest.moc"
