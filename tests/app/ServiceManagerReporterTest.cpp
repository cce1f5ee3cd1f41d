#include "TestEnvironment.h"

#include "BrevantApp/Control/ServiceManagerReporter.h"
#include "BrevantCore/Service/ServiceSnapshot.h"

using BrevantApp::ServiceManagerReporter;
using BrevantCore::ConnectProbeResult;
using BrevantCore::ServiceSnapshot;
using BrevantCore::ServiceStatus;
using BrevantCore::TargetEndpoint;
using BrevantCore::TargetReachability;

// QTest keeps column values by meta-type, so the enum must be known there before addColumn and
// QFETCH can use it.
Q_DECLARE_METATYPE(BrevantCore::ServiceStatus)

// The one line the service manager shows for the headless service (`systemctl status`).
class ServiceManagerReporterTest : public QObject {
    Q_OBJECT

private slots:
    void statusLine_data()
    {
        QTest::addColumn<ServiceStatus>("status");
        QTest::addColumn<QString>("target");
        // Three states in one int, because a target that was not probed must read differently from
        // one that refused.
        QTest::addColumn<int>("reachable"); // -1: not probed, 0: unreachable, 1: reachable
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("line");
        QTest::newRow("forwarding") << ServiceStatus::running << "10.0.0.5" << 1 << ""
                                    << "Forwarding 127.0.0.1:18082 -> 10.0.0.5:3260";
        // The colons of an IPv6 address would run into the port, so the line puts the host in
        // brackets.
        QTest::newRow("IPv6 target, not probed yet") << ServiceStatus::running << "fd00::5" << -1 << ""
                                                     << "Forwarding 127.0.0.1:18082 -> [fd00::5]:3260";
        // An empty target leaves currentTarget unset, and the line then ends after the listen
        // address, without an arrow.
        QTest::newRow("no target") << ServiceStatus::running << "" << -1 << ""
                                   << "Forwarding 127.0.0.1:18082";
        QTest::newRow("target unreachable")
            << ServiceStatus::running << "10.0.0.5" << 0 << ""
            << "Forwarding 127.0.0.1:18082 -> 10.0.0.5:3260 (target unreachable: Connection refused)";
        QTest::newRow("failed") << ServiceStatus::failed << "" << -1 << "lookup timed out"
                                << "Failed: lookup timed out";
        // A server's text must not end the assignment or start another one.
        QTest::newRow("failed, hostile cause") << ServiceStatus::failed << "" << -1 << "bad\nREADY=1\x1b[2J"
                                               << "Failed: bad READY=1 [2J";
        QTest::newRow("failed, no cause") << ServiceStatus::failed << "" << -1 << ""
                                          << "Failed: unknown cause";
        // A target is set here on purpose: the line must still be the bare word.
        QTest::newRow("stopped") << ServiceStatus::stopped << "10.0.0.5" << -1 << ""
                                 << "Stopped";
        QTest::newRow("starting") << ServiceStatus::starting << "" << -1 << ""
                                  << "Starting";
        QTest::newRow("stopping") << ServiceStatus::stopping << "" << -1 << ""
                                  << "Stopping";
        QTest::newRow("checking") << ServiceStatus::checking << "" << -1 << ""
                                  << "Checking";
    }

    void statusLine()
    {
        QFETCH(ServiceStatus, status);
        QFETCH(QString, target);
        QFETCH(int, reachable);
        QFETCH(QString, error);
        QFETCH(QString, line);
        ServiceSnapshot snapshot;
        snapshot.status = status;
        snapshot.config.listenHost = "127.0.0.1";
        snapshot.config.listenPort = 18082;
        if (!target.isEmpty()) {
            snapshot.currentTarget = TargetEndpoint(target.toStdString(), 3260);
        }
        if (reachable >= 0) {
            // Dereferences currentTarget, so a row with reachable 0 or 1 must also name a target;
            // rows without one use -1.
            TargetReachability reachability{*snapshot.currentTarget, reachable == 1, reachable == 1 ? 0 : 3,
                                            std::nullopt};
            if (reachable == 0) {
                reachability.lastFailure =
                    ConnectProbeResult{ConnectProbeResult::Outcome::refused, "Connection refused"};
            }
            snapshot.targetReachability = reachability;
        }
        if (!error.isEmpty()) {
            snapshot.lastError = error.toStdString();
        }
        QCOMPARE(ServiceManagerReporter::statusLine(status, snapshot), line);
    }
};

// Runs on a core application without a GUI, so the test needs no display.
QTEST_GUILESS_MAIN(ServiceManagerReporterTest)
#include "ServiceManagerReporterTest.moc"
