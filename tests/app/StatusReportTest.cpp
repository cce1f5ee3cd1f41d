/*
 * Checks a service status report in its JSON and its printed form against literal expected values.
 * A test fills a ServiceSnapshot, turns it into a JSON object with fromSnapshot and passes that
 * same object on to plainText and, except in the error text test, to isFailed, so the printed
 * lines and the verdict depend on what the JSON carries. The tests share no state. The
 * reachability test runs once for each row that its _data function adds.
 */
#include "TestEnvironment.h"

#include "BrevantApp/Control/StatusReport.h"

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
        // An IPv6 host must come out in brackets, or its colons would run into the one before the
        // port: ::1 with 18082 becomes [::1]:18082.
        snapshot.config.listenHost = "::1";
        snapshot.config.listenPort = 18082;
        snapshot.currentTarget = BrevantCore::TargetEndpoint("fd00::5", 3260);
        snapshot.processIdentifier = 4242;
        snapshot.connections = 3;
        // No failed probes and no failure give a null targetError even though lastError is set
        // below: the two errors are reported independently.
        snapshot.targetReachability =
            BrevantCore::TargetReachability{*snapshot.currentTarget, true, 0, std::nullopt};
        snapshot.lastError = "timeout";
        // 1797811200 seconds after the epoch is midnight UTC on 2026-12-21. The report writes UTC
        // with a Z, so the expected text holds in any time zone.
        snapshot.lastCheckAt = std::chrono::system_clock::time_point(std::chrono::seconds(1797811200));
        const QJsonObject report = StatusReport::fromSnapshot(snapshot);
        // QJsonObject keeps its keys sorted, so the compact text has a fixed order and can be
        // compared whole. A renamed, added or dropped key fails here.
        QCOMPARE(QJsonDocument(report).toJson(QJsonDocument::Compact),
                 QByteArray(
                     "{\"connections\":3,\"lastCheck\":\"2026-12-21T00:00:00Z\",\"lastError\":\"timeout\","
                     "\"listen\":\"[::1]:18082\",\"pid\":4242,\"status\":\"running\",\"target\":\"[fd00::5]:"
                     "3260\",\"targetError\":null,\"targetReachable\":true}"));
        QCOMPARE(StatusReport::plainText(report), QString("Status: running\n"
                                                          "Listen: [::1]:18082\n"
                                                          "Target: [fd00::5]:3260\n"
                                                          "Target reachable: yes\n"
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
        // Unknown values must be present as null. For an absent key value() returns undefined,
        // whose isNull() is false, so leaving a key out fails too.
        for (const char* key :
             {"target", "targetReachable", "targetError", "pid", "connections", "lastError", "lastCheck"}) {
            QVERIFY2(report.value(key).isNull(), key);
        }
        // The listen address comes from the config defaults, so it is known even when nothing has
        // run.
        QCOMPARE(report.value("listen").toString(), QString("127.0.0.1:18082"));
        QCOMPARE(StatusReport::plainText(report), QString("Status: failed\n"
                                                          "Listen: 127.0.0.1:18082\n"
                                                          "Target: none\n"
                                                          "Target reachable: unknown\n"
                                                          "Forwarder PID: none\n"
                                                          "Connections: unknown\n"
                                                          "Last error: none\n"
                                                          "Last check: never\n"));
        QVERIFY(StatusReport::isFailed(report));
    }

    // A running forwarder whose target does not answer is no working service: the report says
    // so and the command exits 1; until the threshold is reached it is still reachable.
    void theTargetsReachabilityDecidesTheExitStatus_data()
    {
        QTest::addColumn<int>("failedProbes");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<bool>("probed");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("failed");
        // Without a probe there is no verdict: the JSON value is null, and a running service does
        // not count as failed.
        QTest::newRow("not probed") << 0 << true << false << "null"
                                    << "Target reachable: unknown" << false;
        QTest::newRow("answers") << 0 << true << true << "true"
                                 << "Target reachable: yes" << false;
        // Two failed probes with the flag still true print a plain "yes", without the reason.
        QTest::newRow("failed below the threshold") << 2 << true << true << "true"
                                                    << "Target reachable: yes" << false;
        QTest::newRow("unreachable") << 3 << false << true << "false"
                                     << "Target reachable: no (Connection refused)" << true;
    }
    void theTargetsReachabilityDecidesTheExitStatus()
    {
        QFETCH(int, failedProbes);
        QFETCH(bool, reachable);
        QFETCH(bool, probed);
        QFETCH(QString, json);
        QFETCH(QString, line);
        QFETCH(bool, failed);
        ServiceSnapshot snapshot;
        snapshot.status = ServiceStatus::running;
        const BrevantCore::TargetEndpoint target("10.0.0.5", 3260);
        snapshot.currentTarget = target;
        if (probed) {
            std::optional<BrevantCore::ConnectProbeResult> failure;
            if (failedProbes > 0) {
                failure = BrevantCore::ConnectProbeResult{BrevantCore::ConnectProbeResult::Outcome::refused,
                                                          "Connection refused"};
            }
            snapshot.targetReachability =
                BrevantCore::TargetReachability{target, reachable, failedProbes, failure};
        }
        const QJsonObject report = StatusReport::fromSnapshot(snapshot);
        // A QJsonDocument holds an object or an array at its top level, not a bare value, so the
        // value is wrapped under a throwaway key. This also tells the boolean true from the string
        // "true".
        QCOMPARE(QString::fromUtf8(QJsonDocument(QJsonObject{{"v", report.value("targetReachable")}})
                                       .toJson(QJsonDocument::Compact)),
                 QStringLiteral("{\"v\":") + json + QLatin1Char('}'));
        // The added newline pins the end of the line: "Target reachable: yes" followed by a reason
        // would not match.
        QVERIFY(StatusReport::plainText(report).contains(line + QLatin1Char('\n')));
        QCOMPARE(StatusReport::isFailed(report), failed);
    }

    // An error may quote what a server sent; in plain lines it cannot add a line of its
    // own or reach the terminal with an escape.
    void anErrorTextStaysOnItsLine()
    {
        ServiceSnapshot snapshot;
        // The text tries to forge a second status line and to clear the screen. The newline and
        // the escape character each become "?", while the harmless "[2J" stays.
        snapshot.lastError = "bad\nStatus: running\x1b[2J";
        const QString text = StatusReport::plainText(StatusReport::fromSnapshot(snapshot));
        // The report has eight lines, each ending in a newline, so a ninth would mean the error
        // text had broken out of its own.
        QCOMPARE(text.count('\n'), 8);
        QVERIFY(!text.contains(QChar(0x1b)));
        QVERIFY(text.contains("Last error: bad?Status: running?[2J\n"));
    }
};

// A class with Q_OBJECT in a .cpp file needs its generated moc code included after the class
// definition, hence the include at the end.
QUOREL_APP_TEST_MAIN(StatusReportTest)
#include "StatusReportTest.moc"
