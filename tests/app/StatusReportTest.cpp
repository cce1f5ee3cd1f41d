#include "TestEnvironment.h"

#include "BrevantApp/StatusReport.h"

#include <QJsonDocument>

using BrevantApp::StatusReport;
using BrevantCore::ServiceSnapshot;
using BrevantCore::ServiceStatus;

// The status report of `quorel status`: the JSON object from a snapshot, and the plain
// lines printed from it.
class StatusReportTest : public QObject {
    Q_OBJECT

private slots:
    void aSnapshotWithEverythingKnown()
    {
        ServiceSnapshot snapshot;
        snapshot.status = ServiceStatus::running;
        snapshot.config.listenHost = "::1";
        snapshot.config.listenPort = 18082;
        snapshot.currentTarget = BrevantCore::TargetEndpoint("fd00::5", 3260);
        snapshot.processIdentifier = 4242;
        snapshot.connections = 3;
        snapshot.lastError = "timeout";
        snapshot.lastCheckAt = std::chrono::system_clock::time_point(std::chrono::seconds(1797811200));
        const QJsonObject report = StatusReport::fromSnapshot(snapshot);
        QCOMPARE(QJsonDocument(report).toJson(QJsonDocument::Compact),
                 QByteArray(
                     "{\"connections\":3,\"lastCheck\":\"2026-12-21T00:00:00Z\",\"lastError\":\"timeout\","
                     "\"listen\":\"[::1]:18082\",\"pid\":4242,\"status\":\"running\",\"target\":\"[fd00::5]:"
                     "3260\"}"));
        QCOMPARE(StatusReport::plainText(report), QString("Status: running\n"
                                                          "Listen: [::1]:18082\n"
                                                          "Target: [fd00::5]:3260\n"
                                                          "Forwarder PID: 4242\n"
                                                          "Connections: 3\n"
                                                          "Last error: timeout\n"
                                                          "Last check: 2026-12-21T00:00:00Z\n"));
        QVERIFY(!StatusReport::isFailed(report));
    }

    void aSnapshotWithNothingKnown()
    {
        ServiceSnapshot snapshot;
        snapshot.status = ServiceStatus::failed;
        const QJsonObject report = StatusReport::fromSnapshot(snapshot);
        for (const char* key : {"target", "pid", "connections", "lastError", "lastCheck"}) {
            QVERIFY2(report.value(key).isNull(), key);
        }
        QCOMPARE(report.value("listen").toString(), QString("127.0.0.1:18082"));
        QCOMPARE(StatusReport::plainText(report), QString("Status: failed\n"
                                                          "Listen: 127.0.0.1:18082\n"
                                                          "Target: none\n"
                                                          "Forwarder PID: none\n"
                                                          "Connections: unknown\n"
                                                          "Last error: none\n"
                                                          "Last check: never\n"));
        QVERIFY(StatusReport::isFailed(report));
    }

    // An error may quote what a server sent; in plain lines it cannot add a line of its
    // own or reach the terminal with an escape.
    void anErrorTextStaysOnItsLine()
    {
        ServiceSnapshot snapshot;
        snapshot.lastError = "bad\nStatus: running\x1b[2J";
        const QString text = StatusReport::plainText(StatusReport::fromSnapshot(snapshot));
        QCOMPARE(text.count('\n'), 7);
        QVERIFY(!text.contains(QChar(0x1b)));
        QVERIFY(text.contains("Last error: bad?Status: running?[2J\n"));
    }
};

QUOREL_APP_TEST_MAIN(StatusReportTest)
#include "StatusReportTest.moc"
