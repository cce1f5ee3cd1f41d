#include "TestEnvironment.h"

#include "BrevantApp/StatusTexts.h"
#include "BrevantApp/TimerHealthMonitorScheduler.h"

#include <QDateTime>
#include <QRegularExpression>

using BrevantApp::StatusTexts;
using BrevantCore::SocatRuntimeStatus;

Q_DECLARE_METATYPE(SocatRuntimeStatus)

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
        const QDateTime local(QDate(2024, 3, 9), QTime(14, 5, 9), Qt::LocalTime);
        const auto time =
            std::chrono::system_clock::time_point(std::chrono::milliseconds(local.toMSecsSinceEpoch()));
        QCOMPARE(StatusTexts::checkTimeText(time), QStringLiteral("14:05:09"));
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
        scheduler.schedule(std::chrono::seconds(0), [&] { ++second; });
        QVERIFY(QTest::qWaitFor([&] { return second == 1; }, 5000));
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
        QTest::qWait(50);
        QCOMPARE(fired, 0);
    }

    void hugeIntervalDoesNotFireEarly()
    {
        // Beyond QTimer's int milliseconds: must not wrap around into an immediate timeout.
        BrevantApp::TimerHealthMonitorScheduler scheduler;
        int fired = 0;
        scheduler.schedule(std::chrono::seconds(std::numeric_limits<std::int64_t>::max() / 2000),
                           [&] { ++fired; });
        QTest::qWait(50);
        QCOMPARE(fired, 0);
    }
};

QUOREL_APP_TEST_MAIN(StatusTextsTest)
#include "StatusTextsTest.moc"
