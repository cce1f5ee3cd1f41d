/*
 * Pins the exact Chinese wording that StatusTexts derives from a status, a snapshot or a probe
 * failure, and checks that the timer scheduler replaces, cancels and delays callbacks correctly.
 * The wording tests are mostly tables: a _data function adds rows, and the function of the same
 * name without the suffix runs once for each, comparing one result. Snapshots are built up by
 * copying an earlier one and changing a few fields, so a row's expected text shows what those
 * fields alone add. The scheduler tests need the running event loop that qWait provides.
 */
#include "TestEnvironment.h"

#include "BrevantApp/Service/TimerHealthMonitorScheduler.h"
#include "BrevantApp/Texts/StatusTexts.h"

#include <QDateTime>
#include <QRegularExpression>

using BrevantApp::StatusTexts;
using BrevantCore::ServiceErrorKind;
using BrevantCore::ServiceSnapshot;
using BrevantCore::ServiceStatus;
using BrevantCore::SocatRuntimeStatus;
using BrevantCore::TargetEndpoint;

// The declarations let these types be stored in a QVariant, which is how Qt Test carries table
// columns. They belong at global scope, ahead of the addColumn and QFETCH calls that use the
// types.
Q_DECLARE_METATYPE(SocatRuntimeStatus)
Q_DECLARE_METATYPE(ServiceSnapshot)

// The runtime status texts, the check time format and the real monitor timer.
class StatusTextsTest : public QObject {
    Q_OBJECT

private slots:
    void runtimeText_data()
    {
        QTest::addColumn<SocatRuntimeStatus>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("tracked") << SocatRuntimeStatus::trackedSocat(4242) << "App 启动的 socat [PID=4242]";
        QTest::newRow("external") << SocatRuntimeStatus::externalSocat(77) << "检测到已有 socat [PID=77]";
        QTest::newRow("named occupant")
            << SocatRuntimeStatus::occupiedByUnknownProcess("nginx", 812) << "端口被 nginx 占用 [PID=812]";
        // The name "unknown" with PID 0 stands for an occupant that could not be identified: the
        // text uses a generic phrase and drops the PID bracket instead of showing 0.
        QTest::newRow("occupant without pid")
            << SocatRuntimeStatus::occupiedByUnknownProcess("unknown", 0) << "端口被未知进程占用";
        QTest::newRow("name kept as reported") << SocatRuntimeStatus::occupiedByUnknownProcess("my daemon", 9)
                                               << "端口被 my daemon 占用 [PID=9]";
        QTest::newRow("not listening") << SocatRuntimeStatus::notListening() << "未监听";
    }
    void runtimeText()
    {
        QFETCH(SocatRuntimeStatus, status);
        QFETCH(QString, text);
        QCOMPARE(StatusTexts::runtimeText(status), text);
    }

    void checkTimeIsLocalTimeOfDayWithSeconds()
    {
        // Built from local time and converted to an absolute time, so formatting it back gives
        // 14:05:09 in whatever zone the test runs.
        const QDateTime local(QDate(2024, 3, 9), QTime(14, 5, 9), Qt::LocalTime);
        const auto time =
            std::chrono::system_clock::time_point(std::chrono::milliseconds(local.toMSecsSinceEpoch()));
        QCOMPARE(StatusTexts::checkTimeText(time), QStringLiteral("14:05:09"));
        // Hours below ten keep their leading zero.
        const QDateTime morning(QDate(2024, 3, 9), QTime(7, 0, 0), Qt::LocalTime);
        QCOMPARE(StatusTexts::checkTimeText(std::chrono::system_clock::time_point(
                     std::chrono::milliseconds(morning.toMSecsSinceEpoch()))),
                 QStringLiteral("07:00:00"));
    }

    void timerFiresOnceAndIsReplaced()
    {
        BrevantApp::TimerHealthMonitorScheduler scheduler;
        int first = 0;
        int second = 0;
        scheduler.schedule(std::chrono::seconds(0), [&] { ++first; });
        // Both calls run before control returns to the event loop, so the first callback is still
        // pending when the second replaces it.
        scheduler.schedule(std::chrono::seconds(0), [&] { ++second; });
        QVERIFY(QTest::qWaitFor([&] { return second == 1; }, 5000));
        // The extra wait gives a repeating timer or a surviving first callback time to show up;
        // without it the counts below would prove little.
        QTest::qWait(20);
        QCOMPARE(first, 0);
        QCOMPARE(second, 1);
    }

    void cancelledTimerDoesNotFire()
    {
        BrevantApp::TimerHealthMonitorScheduler scheduler;
        int fired = 0;
        scheduler.schedule(std::chrono::seconds(0), [&] { ++fired; });
        scheduler.cancel();
        // A zero delay would fire as soon as events are processed, so 50 ms is ample to reveal a
        // callback that outlived cancel().
        QTest::qWait(50);
        QCOMPARE(fired, 0);
    }

    void hugeIntervalDoesNotFireEarly()
    {
        // Beyond QTimer's int milliseconds: must not wrap around into an immediate timeout.
        BrevantApp::TimerHealthMonitorScheduler scheduler;
        int fired = 0;
        // The maximum divided by 2000 is about 4.6e15 seconds. Times 1000 that still fits 64-bit
        // milliseconds, at about half the maximum, but is far beyond a 32-bit int, so the
        // narrowing to the timer's range is what gets tested.
        scheduler.schedule(std::chrono::seconds(std::numeric_limits<std::int64_t>::max() / 2000),
                           [&] { ++fired; });
        QTest::qWait(50);
        QCOMPARE(fired, 0);
    }

    void trayToolTip_data()
    {
        QTest::addColumn<ServiceStatus>("status");
        QTest::addColumn<ServiceSnapshot>("snapshot");
        QTest::addColumn<QString>("text");

        // The status is a column of its own because trayToolTip takes it separately from the
        // snapshot. The rows on this snapshot leave its status field untouched and vary only the
        // argument.
        ServiceSnapshot plain;
        plain.currentTarget = TargetEndpoint("10.0.0.5", 3260);
        // Starts with its own line break so it can be appended straight to the title line.
        const QString route = QStringLiteral("\n127.0.0.1:18082 -> 10.0.0.5:3260");
        // Stopped, nothing forwards: no route line that would say otherwise.
        QTest::newRow("stopped") << ServiceStatus::stopped << plain
                                 << QStringLiteral("Quorel：已停止\n未在转发（本地监听 127.0.0.1:18082）");
        QTest::newRow("starting") << ServiceStatus::starting << plain << "Quorel：启动中" + route;
        QTest::newRow("running") << ServiceStatus::running << plain << "Quorel：运行中" + route;
        QTest::newRow("stopping") << ServiceStatus::stopping << plain << "Quorel：停止中" + route;
        QTest::newRow("checking") << ServiceStatus::checking << plain << "Quorel：检查中" + route;

        // Without a target the route line stays, with a placeholder where the address would be.
        ServiceSnapshot unresolved;
        QTest::newRow("no target yet") << ServiceStatus::starting << unresolved
                                       << QStringLiteral("Quorel：启动中\n127.0.0.1:18082 -> 尚未解析");

        ServiceSnapshot failed = plain;
        failed.status = ServiceStatus::failed;
        failed.lastError = "portOccupiedByUnknownProcess(host: \"127.0.0.1\", port: 18082)";
        // A known error kind selects a ready explanation, and the raw lastError text does not
        // appear in the tooltip.
        failed.lastErrorKind = ServiceErrorKind::portOccupied;
        QTest::newRow("failed, explained")
            << ServiceStatus::failed << failed
            << "Quorel：异常" + route + "\n原因：本地监听端口已被其他程序占用，请关闭该程序或更换端口。";
        // An earlier error does not show while an operation is under way.
        QTest::newRow("failed snapshot, starting again")
            << ServiceStatus::starting << failed << "Quorel：启动中" + route;

        // With the kind cleared, the raw text is the only reason left. Its line break and the
        // space after it collapse into one space, and the tail is cut: 56 characters stay before
        // the ellipsis.
        ServiceSnapshot unknown = failed;
        unknown.lastError = "Cannot read /home/user/.config/Brevant/config.json:\n Input/output error and a "
                            "great deal more that would never fit";
        unknown.lastErrorKind.reset();
        QTest::newRow("failed, unknown kind: the description, on one short line")
            << ServiceStatus::failed << unknown
            << "Quorel：异常" + route + "\n原因：Cannot read /home/user/.config/Brevant/config.json: Inpu…";

        ServiceSnapshot degraded = plain;
        degraded.status = ServiceStatus::running;
        degraded.lookupFallback =
            BrevantCore::TargetLookupFallback{"missingLocation", ServiceErrorKind::missingLocation};
        ServiceSnapshot attached = plain;
        attached.socatRuntimeStatus = BrevantCore::SocatRuntimeStatus::trackedSocat(4242);
        attached.connections = 2;
        QTest::newRow("running with two connections")
            << ServiceStatus::running << attached << "Quorel：运行中" + route + "\n活动连接：2 个连接";
        // Adding a row copies the snapshot, so this change leaves the row above at two
        // connections. Zero is a known count and gets its line, whereas the plain "running" row
        // has no count and no such line.
        attached.connections = 0;
        QTest::newRow("running without connections")
            << ServiceStatus::running << attached << "Quorel：运行中" + route + "\n活动连接：无连接";

        QTest::newRow("running on the cached target")
            << ServiceStatus::running << degraded
            << "Quorel：运行中" + route + "\n动态地址接口不可用，正在使用缓存目标";

        // socat listens, but the target does not answer: that is the news, not 运行中.
        using Outcome = BrevantCore::ConnectProbeResult::Outcome;
        ServiceSnapshot unreachable = plain;
        unreachable.status = ServiceStatus::running;
        unreachable.targetReachability = BrevantCore::TargetReachability{
            *plain.currentTarget, false, 3,
            BrevantCore::ConnectProbeResult{Outcome::timedOut, "no answer within 3 s"}};
        QTest::newRow("running, target unreachable")
            << ServiceStatus::running << unreachable
            << "Quorel：目标不可达" + route +
                   "\n目标不可达：10.0.0.5:3260 无法连接（连接超时，目标没有应答）";
        // Still carries three failed probes and the timeout; only the flag differs. The title must
        // therefore follow the reachable flag and not count failures itself.
        ServiceSnapshot belowThreshold = unreachable;
        belowThreshold.targetReachability->reachable = true;
        QTest::newRow("running, target failed fewer probes than the threshold")
            << ServiceStatus::running << belowThreshold << "Quorel：运行中" + route;
        // The unreachable title replaces only the running one: while stopping, the operation's own
        // title shows and the probe failure is left out.
        QTest::newRow("unreachable snapshot, stopping")
            << ServiceStatus::stopping << unreachable << "Quorel：停止中" + route;
    }

    // Why the target did not take a connection, in words; the platform's text where there are none.
    void probeFailureText_data()
    {
        using Outcome = BrevantCore::ConnectProbeResult::Outcome;
        // The outcome travels as an int, which needs no metatype declaration for the enum; the
        // test function casts it back.
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("text");
        QTest::newRow("refused") << int(Outcome::refused) << "Connection refused"
                                 << "连接被拒绝";
        QTest::newRow("timed out") << int(Outcome::timedOut) << "no answer within 3 s"
                                   << "连接超时，目标没有应答";
        QTest::newRow("unreachable") << int(Outcome::unreachable) << "No route to host"
                                     << "网络或主机不可达";
        QTest::newRow("no such name") << int(Outcome::nameNotResolved) << "Name or service not known"
                                      << "无法解析主机名";
        // The general outcome says nothing specific, so the detail is passed through unchanged.
        // The rows above give a detail too, but the fixed wording wins.
        QTest::newRow("other") << int(Outcome::failed) << "Too many open files"
                               << "Too many open files";
    }
    void probeFailureText()
    {
        QFETCH(int, outcome);
        QFETCH(QString, detail);
        QFETCH(QString, text);
        const BrevantCore::ConnectProbeResult failure{
            static_cast<BrevantCore::ConnectProbeResult::Outcome>(outcome), detail.toStdString()};
        QCOMPARE(StatusTexts::probeFailureText(failure), text);
    }
    void trayToolTip()
    {
        QFETCH(ServiceStatus, status);
        QFETCH(ServiceSnapshot, snapshot);
        QFETCH(QString, text);
        QCOMPARE(StatusTexts::trayToolTip(status, snapshot), text);
    }

    void connectionsText_data()
    {
        QTest::addColumn<ServiceSnapshot>("snapshot");
        QTest::addColumn<QString>("text");
        ServiceSnapshot nobody;
        // With no listener there can be no connections, so an unset count reads as none here. The
        // next row has a tracked socat and the same unset count, which reads as not checked.
        QTest::newRow("nobody listens") << nobody << QStringLiteral("无连接");
        ServiceSnapshot forwarding;
        forwarding.socatRuntimeStatus = BrevantCore::SocatRuntimeStatus::trackedSocat(4242);
        QTest::newRow("not counted") << forwarding << QStringLiteral("未检测");
        forwarding.connections = 0;
        QTest::newRow("none") << forwarding << QStringLiteral("无连接");
        forwarding.connections = 1;
        QTest::newRow("one") << forwarding << QStringLiteral("1 个连接");
        forwarding.connections = 1000;
        QTest::newRow("many") << forwarding << QStringLiteral("1000 个连接");
    }
    void connectionsText()
    {
        QFETCH(ServiceSnapshot, snapshot);
        QFETCH(QString, text);
        QCOMPARE(StatusTexts::connectionsText(snapshot), text);
    }

    void fallbackTextNamesTheCachedTargetAndTheLastSuccess()
    {
        const QDateTime checked(QDate(2026, 12, 18), QTime(14, 5, 9), Qt::LocalTime);
        const auto at = [](const QDateTime& time) {
            return std::chrono::system_clock::time_point(std::chrono::milliseconds(time.toMSecsSinceEpoch()));
        };
        ServiceSnapshot snapshot;
        snapshot.currentTarget = TargetEndpoint("10.0.0.5", 3260);
        // Having a target is not enough: without a lookup fallback there is nothing to announce
        // and the text is empty.
        QCOMPARE(StatusTexts::fallbackText(snapshot, at(checked)), QString());

        snapshot.lookupFallback =
            BrevantCore::TargetLookupFallback{"timed out", ServiceErrorKind::discoveryTimedOut};
        // The fallback is set but no lookup has succeeded yet, so the brackets say so instead of
        // giving a time.
        QCOMPARE(
            StatusTexts::fallbackText(snapshot, at(checked)),
            QStringLiteral(
                "动态地址接口不可用，正在使用缓存目标 10.0.0.5:3260（上次成功获取：本次运行尚未成功获取）"));
        snapshot.lastSuccessfulLookupAt = at(checked);
        // An hour later is still the same date, so the time alone is shown, and it is that of the
        // lookup, 14:05:09, not the current 15:05:09.
        QCOMPARE(
            StatusTexts::fallbackText(snapshot, at(checked.addSecs(3600))),
            QStringLiteral("动态地址接口不可用，正在使用缓存目标 10.0.0.5:3260（上次成功获取：14:05:09）"));
        // A day or more ago: the date too, or the time alone would mislead.
        QCOMPARE(StatusTexts::lookupTimeText(at(checked), at(checked.addDays(2))),
                 QStringLiteral("2026-12-18 14:05:09"));
    }
};

QUOREL_APP_TEST_MAIN(StatusTextsTest)
#include "StatusTextsTest.moc"
