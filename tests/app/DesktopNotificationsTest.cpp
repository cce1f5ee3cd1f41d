#include "TestEnvironment.h"

#include "app/FakeNotificationService.h"
#include "app/PrivateSessionBus.h"

#include "BrevantApp/AppComposition.h"
#include "BrevantApp/Notify/DBusDesktopNotifier.h"
#include "BrevantApp/Notify/ServiceNotifier.h"

#include <QDBusPendingCallWatcher>
#include <QSignalSpy>

#include <memory>

using BrevantApp::AppComposition;
using BrevantApp::DBusDesktopNotifier;
using BrevantApp::NotificationPolicy;
using BrevantApp::ServiceNotifier;
using BrevantAppTest::FakeNotificationService;
using BrevantAppTest::PrivateSessionBus;
using BrevantCore::ServiceErrorKind;
using BrevantCore::ServiceSnapshot;
using BrevantCore::ServiceStatus;
using BrevantCore::SocatRuntimeStatus;
using BrevantCore::TargetEndpoint;
using Origin = NotificationPolicy::Origin;

namespace {

const auto noon = std::chrono::system_clock::time_point(std::chrono::hours(24 * 20000 + 12));

// One step of what the service reports, by letter: R running, F failed, S stopped by the
// user, D running on the cached target after a failed lookup, U running while its target has
// failed the threshold's probes; lower case for the snapshot of a user action instead of a
// check.
ServiceSnapshot step(QChar letter, std::int64_t threshold, bool notificationsOn = true)
{
    ServiceSnapshot snapshot;
    snapshot.config.failureThreshold = threshold;
    snapshot.config.desktopNotifications = notificationsOn;
    snapshot.currentTarget = TargetEndpoint("10.0.0.5", 3260);
    switch (letter.toUpper().toLatin1()) {
    case 'F':
        snapshot.status = ServiceStatus::failed;
        snapshot.lastError = "portOccupiedByUnknownProcess(host: \"127.0.0.1\", port: 18082)";
        snapshot.lastErrorKind = ServiceErrorKind::portOccupied;
        break;
    case 'S':
        snapshot.status = ServiceStatus::stopped;
        break;
    case 'U':
        snapshot.status = ServiceStatus::running;
        snapshot.socatRuntimeStatus = SocatRuntimeStatus::trackedSocat(4000);
        snapshot.targetReachability = BrevantCore::TargetReachability{
            *snapshot.currentTarget, false, threshold,
            BrevantCore::ConnectProbeResult{BrevantCore::ConnectProbeResult::Outcome::refused,
                                            "Connection refused"}};
        return snapshot;
    case 'D':
        snapshot.lookupFallback = BrevantCore::TargetLookupFallback{"Could not resolve host: discovery.test",
                                                                    ServiceErrorKind::discoveryUnreachable};
        snapshot.lastSuccessfulLookupAt = noon - std::chrono::minutes(30);
        [[fallthrough]];
    default:
        snapshot.status = ServiceStatus::running;
        snapshot.socatRuntimeStatus = SocatRuntimeStatus::trackedSocat(4000);
        snapshot.targetReachability =
            BrevantCore::TargetReachability{*snapshot.currentTarget, true, 0, std::nullopt};
        break;
    }
    return snapshot;
}

Origin originOf(QChar letter)
{
    return letter.isUpper() ? Origin::check : Origin::action;
}

} // namespace

// Desktop notifications end to end over D-Bus: the real notifier on a private session bus,
// a recording notification service on the other end, fed with the snapshots the service
// hands back.
class DesktopNotificationsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PrivateSessionBus> bus_;
    std::unique_ptr<FakeNotificationService> service_;
    std::unique_ptr<DBusDesktopNotifier> notifier_;
    int connections_ = 0;

    QDBusConnection client() { return QDBusConnection(QStringLiteral("client%1").arg(connections_)); }

    // Waits until the service has handled everything the notifier sent: first until every
    // call has its answer (notifications that waited for one are sent then), then through a
    // call of the test's own on the same connection, whose answer the bus delivers after
    // those of all earlier calls.
    void sync()
    {
        QTRY_COMPARE_WITH_TIMEOUT(notifier_->callsInFlight(), 0, 10000);
        const QDBusMessage message = QDBusMessage::createMethodCall(
            DBusDesktopNotifier::serviceName, DBusDesktopNotifier::objectPath,
            QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
        QDBusPendingCallWatcher watcher(client().asyncCall(message));
        QTRY_VERIFY_WITH_TIMEOUT(watcher.isFinished(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(notifier_->callsInFlight(), 0, 10000);
    }

    QStringList summaries() const
    {
        QStringList result;
        for (const auto& call : service_->calls) {
            result.append(call.summary);
        }
        return result;
    }

private slots:
    void initTestCase()
    {
        bus_ = std::make_unique<PrivateSessionBus>();
        QVERIFY2(bus_->isRunning(), qPrintable(bus_->error()));
    }

    void init()
    {
        ++connections_;
        service_ = std::make_unique<FakeNotificationService>();
        QVERIFY(service_->registerOn(bus_->connect(QStringLiteral("service%1").arg(connections_))));
        notifier_ = std::make_unique<DBusDesktopNotifier>(
            bus_->connect(QStringLiteral("client%1").arg(connections_)), AppComposition::notificationIcon());
    }

    void cleanup()
    {
        notifier_.reset();
        service_->unregister();
        service_.reset();
    }

    void debounce_data()
    {
        QTest::addColumn<int>("threshold");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("told");

        const QString failed = QStringLiteral("转发失败");
        const QString restored = QStringLiteral("转发已恢复");
        QTest::newRow("threshold 1: failure, repeated failure, recovery, second episode")
            << 1 << "RFFFRFR" << QStringList{failed, restored, failed, restored};
        QTest::newRow("threshold 3: two failures are not yet an episode") << 3 << "RFFRFFR" << QStringList{};
        QTest::newRow("threshold 3: failure, repeated failure, recovery, second episode")
            << 3 << "RFFFFFRFFFR" << QStringList{failed, restored, failed, restored};
        QTest::newRow("threshold 3: the user's own failed starts do not count")
            << 3 << "RFffFR" << QStringList{};
        QTest::newRow("threshold 1: a user's stop ends the episode without a recovery")
            << 1 << "RFSR" << QStringList{failed};
        QTest::newRow("threshold 0 counts as 1") << 0 << "RFR" << QStringList{failed, restored};
        QTest::newRow("a healthy service says nothing") << 1 << "RRRrR" << QStringList{};
    }
    void debounce()
    {
        QFETCH(int, threshold);
        QFETCH(QString, steps);
        QFETCH(QStringList, told);
        ServiceNotifier notifier(*notifier_);
        for (const QChar letter : steps) {
            notifier.observe(step(letter, threshold), originOf(letter), noon);
            // Each answer is in before the next step, as with checks seconds apart.
            sync();
        }
        QCOMPARE(summaries(), told);
        for (const auto& call : service_->calls) {
            QCOMPARE(call.appName, QStringLiteral("Quorel"));
            // The application's drawn icon travels along as a real image.
            QCOMPARE(call.imageSize, QSize(64, 64));
            QCOMPARE(call.imageBytes, 64 * 64 * 4);
        }
        // One bubble for the forwarding state, however long the story: each later one replaces it.
        for (qsizetype i = 1; i < service_->calls.size(); ++i) {
            QCOMPARE(service_->calls[i].replacesId, service_->calls[0].id);
        }
        if (!service_->calls.isEmpty()) {
            QCOMPARE(service_->calls[0].replacesId, 0u);
            QVERIFY(service_->calls[0].body.contains(QStringLiteral("本地监听端口已被其他程序占用")));
            QVERIFY(service_->calls[0].body.contains(QStringLiteral("portOccupiedByUnknownProcess")));
        }
    }

    // The controller has counted the failed probes already: the first check that says the
    // target is unreachable is told, once per episode, and so is its answering again, in one
    // bubble of its own that each later one replaces.
    void targetReachability_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<int>("closed");

        const QString unreachable = QStringLiteral("目标不可达");
        const QString back = QStringLiteral("目标已恢复");
        QTest::newRow("one episode, told once, and its recovery")
            << "RUUURR" << QStringList{unreachable, back} << 0;
        QTest::newRow("two episodes") << "RURUR" << QStringList{unreachable, back, unreachable, back} << 0;
        QTest::newRow("the user's own snapshots tell nothing") << "RuuR" << QStringList{} << 0;
        QTest::newRow("a user's stop withdraws it without a recovery")
            << "RUSR" << QStringList{unreachable} << 1;
    }
    void targetReachability()
    {
        QFETCH(QString, steps);
        QFETCH(QStringList, told);
        QFETCH(int, closed);
        ServiceNotifier notifier(*notifier_);
        for (const QChar letter : steps) {
            notifier.observe(step(letter, 3), originOf(letter), noon);
            sync();
        }
        QCOMPARE(summaries(), told);
        QCOMPARE(service_->closed.size(), closed);
        for (qsizetype i = 1; i < service_->calls.size(); ++i) {
            QCOMPARE(service_->calls[i].replacesId, service_->calls[0].id);
        }
        if (!service_->calls.isEmpty()) {
            QCOMPARE(service_->calls[0].body.section(QLatin1Char('\n'), 0, 0),
                     QStringLiteral("目标不可达：10.0.0.5:3260 无法连接（连接被拒绝）"));
            QVERIFY(service_->calls[0].body.contains(QStringLiteral("Connection refused")));
        }
    }

    // Two of a kind sent before the service answered the first: the second still replaces it,
    // and only the newest of those that had to wait is sent at all.
    void notificationsInQuickSuccessionReplaceRatherThanStack()
    {
        ServiceNotifier notifier(*notifier_);
        for (const QChar letter : QStringLiteral("RFRFR")) {
            notifier.observe(step(letter, 1), originOf(letter), noon);
        }
        sync();
        QTRY_COMPARE(notifier_->shownId(BrevantApp::NotificationKind::forwarding), 1u);
        QCOMPARE(summaries(), (QStringList{QStringLiteral("转发失败"), QStringLiteral("转发已恢复")}));
        QCOMPARE(service_->calls[1].replacesId, service_->calls[0].id);
    }

    void failureBodyNamesTheCauseAndKeepsOutsideTextOutOfTheMarkup()
    {
        ServiceNotifier notifier(*notifier_);
        auto failed = step(QLatin1Char('F'), 1);
        failed.lastError = "malformedLocation(\"<b>10.0.0.9</b>\")";
        failed.lastErrorKind = ServiceErrorKind::badLocation;
        notifier.observe(failed, Origin::check, noon);
        sync();
        QCOMPARE(service_->calls.size(), 1);
        const QString body = service_->calls[0].body;
        QVERIFY2(body.contains(QStringLiteral("Location 不是有效的目标地址")), qPrintable(body));
        QVERIFY2(body.contains(QStringLiteral("&lt;b&gt;10.0.0.9&lt;/b&gt;")), qPrintable(body));
        QVERIFY(!body.contains(QStringLiteral("<b>")));
        QCOMPARE(service_->calls[0].hints.value(QStringLiteral("urgency")).toInt(), 2);
    }

    void targetChangeIsToldWithOldAndNewTarget()
    {
        ServiceNotifier notifier(*notifier_);
        auto moved = step(QLatin1Char('R'), 3);
        moved.currentTarget = TargetEndpoint("10.0.0.6", 3260);
        notifier.observe(step(QLatin1Char('R'), 3), Origin::check, noon);
        notifier.observe(moved, Origin::check, noon);
        sync();
        // A later move replaces the bubble of the earlier one.
        auto again = moved;
        again.currentTarget = TargetEndpoint("10.0.0.7", 3260);
        notifier.observe(again, Origin::check, noon);
        sync();
        QCOMPARE(summaries(),
                 (QStringList{QStringLiteral("iSCSI 目标已变更"), QStringLiteral("iSCSI 目标已变更")}));
        QVERIFY2(service_->calls[0].body.contains(QStringLiteral("10.0.0.5:3260 -&gt; 10.0.0.6:3260")),
                 qPrintable(service_->calls[0].body));
        QVERIFY(service_->calls[0].body.contains(QStringLiteral("会话已断开")));
        QCOMPARE(service_->calls[1].replacesId, service_->calls[0].id);

        // Without a forwarder there were no sessions to end: a new target is not news then.
        auto stopped = step(QLatin1Char('S'), 3);
        stopped.currentTarget = again.currentTarget;
        notifier.observe(stopped, Origin::check, noon);
        stopped.currentTarget = TargetEndpoint("10.0.0.8", 3260);
        notifier.observe(stopped, Origin::check, noon);
        // Nor is the target the user saved in the settings.
        auto saved = step(QLatin1Char('R'), 3);
        saved.currentTarget = TargetEndpoint("10.0.0.9", 3260);
        notifier.observe(saved, Origin::action, noon);
        notifier.observe(saved, Origin::check, noon);
        sync();
        QCOMPARE(service_->calls.size(), 2);
    }

    // A server swinging between targets: the first move is news, then the swinging is told
    // once for the whole episode, in the same bubble; after it settled, a new episode is new.
    void aSwingingTargetIsToldOncePerEpisode()
    {
        ServiceNotifier notifier(*notifier_);
        const TargetEndpoint other("10.0.0.6", 3260);
        auto moved = step(QLatin1Char('R'), 3);
        moved.currentTarget = other;
        auto swinging = moved;
        swinging.flappingTargets = {TargetEndpoint("10.0.0.5", 3260), other};
        notifier.observe(step(QLatin1Char('R'), 3), Origin::check, noon);
        for (const auto& snapshot : {moved, swinging, swinging, swinging, moved, swinging}) {
            notifier.observe(snapshot, Origin::check, noon);
            sync();
        }
        const QString flapping = QStringLiteral("iSCSI 目标反复变化");
        QCOMPARE(summaries(), (QStringList{QStringLiteral("iSCSI 目标已变更"), flapping, flapping}));
        QVERIFY2(service_->calls[1].body.contains(QStringLiteral("10.0.0.5:3260、10.0.0.6:3260")),
                 qPrintable(service_->calls[1].body));
        QVERIFY2(service_->calls[1].body.contains(QStringLiteral("转发保持使用 10.0.0.6:3260")),
                 qPrintable(service_->calls[1].body));
        QCOMPARE(service_->calls[1].replacesId, service_->calls[0].id);
    }

    void fallbackToTheCachedTargetIsToldOnceAndWithdrawnOnRecovery()
    {
        ServiceNotifier notifier(*notifier_);
        for (const QChar letter : QStringLiteral("RDDDDD")) {
            notifier.observe(step(letter, 3), originOf(letter), noon);
        }
        sync();
        QCOMPARE(summaries(), QStringList{QStringLiteral("动态地址接口不可用")});
        const QString body = service_->calls[0].body;
        QVERIFY2(body.contains(QStringLiteral("正在使用缓存目标 10.0.0.5:3260")), qPrintable(body));
        QVERIFY2(body.contains(QStringLiteral("上次成功获取：")), qPrintable(body));
        QVERIFY2(body.contains(QStringLiteral("无法连接动态地址接口")), qPrintable(body));
        QVERIFY2(body.contains(QStringLiteral("Could not resolve host: discovery.test")), qPrintable(body));

        notifier.observe(step(QLatin1Char('R'), 3), Origin::check, noon);
        sync();
        QCOMPARE(service_->closed, QList<uint>{service_->calls[0].id});
        QTRY_COMPARE(notifier_->shownId(BrevantApp::NotificationKind::discovery), 0u);
    }

    void switchedOffNothingIsSent()
    {
        ServiceNotifier notifier(*notifier_);
        for (const QChar letter : QStringLiteral("RFFFRDDDR")) {
            notifier.observe(step(letter, 1, false), originOf(letter), noon);
        }
        auto moved = step(QLatin1Char('R'), 1, false);
        moved.currentTarget = TargetEndpoint("10.0.0.6", 3260);
        notifier.observe(moved, Origin::check, noon);
        sync();
        QCOMPARE(service_->calls.size(), 0);
        // Turned on in the middle of a failure, the failure already seen is not told again.
        notifier.observe(step(QLatin1Char('F'), 1, false), Origin::check, noon);
        notifier.observe(step(QLatin1Char('F'), 1, true), Origin::check, noon);
        sync();
        QCOMPARE(service_->calls.size(), 0);
    }

    void withoutANotificationServiceNothingBreaksAndNothingIsRetried()
    {
        service_->unregister();
        QSignalSpy finished(notifier_.get(), &DBusDesktopNotifier::callFinished);
        ServiceNotifier notifier(*notifier_);
        notifier.observe(step(QLatin1Char('R'), 1), Origin::check, noon);
        notifier.observe(step(QLatin1Char('F'), 1), Origin::check, noon);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(finished[0][0].toBool(), false);
        QVERIFY(!finished[0][1].toString().isEmpty());
        // Given time, the failed call is not repeated on its own.
        QTest::qWait(300);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(notifier_->shownId(BrevantApp::NotificationKind::forwarding), 0u);

        // A service that appears later gets the next notification.
        QVERIFY(service_->registerOn(bus_->connect(QStringLiteral("late%1").arg(connections_))));
        notifier.observe(step(QLatin1Char('R'), 1), Origin::check, noon);
        QTRY_COMPARE_WITH_TIMEOUT(service_->calls.size(), 1, 10000);
        QCOMPARE(service_->calls[0].summary, QStringLiteral("转发已恢复"));
    }

    void withoutASessionBusNothingHappens()
    {
        DBusDesktopNotifier detached(QDBusConnection(QStringLiteral("no such connection")));
        QSignalSpy finished(&detached, &DBusDesktopNotifier::callFinished);
        ServiceNotifier notifier(detached);
        notifier.observe(step(QLatin1Char('F'), 1), Origin::check, noon);
        QCoreApplication::processEvents();
        QCOMPARE(finished.size(), 0);
        sync();
        QCOMPARE(service_->calls.size(), 0);
    }

    // What a notification offers: with a handler and a service that shows actions, every one
    // opens the window on a click and a failure offers 重试 too; otherwise none.
    void actionsOffered_data()
    {
        QTest::addColumn<bool>("serviceShowsActions");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QStringList>("failure");
        QTest::addColumn<QStringList>("recovery");
        const QStringList open{"default", "打开控制台"};
        QTest::newRow("service shows actions, handled")
            << true << true << (open + QStringList{"retry", "重试"}) << open;
        QTest::newRow("service without actions") << false << true << QStringList{} << QStringList{};
        QTest::newRow("nobody to handle them (headless)") << true << false << QStringList{} << QStringList{};
    }
    void actionsOffered()
    {
        QFETCH(bool, serviceShowsActions);
        QFETCH(bool, handled);
        if (!serviceShowsActions) {
            // The capabilities are asked when the notifier starts: a fresh one for this service.
            service_->capabilities.removeAll(QStringLiteral("actions"));
            notifier_ = std::make_unique<DBusDesktopNotifier>(client());
        }
        if (handled) {
            notifier_->setActionHandler([](BrevantApp::NotificationAction, const QString&) {});
        }
        sync();
        ServiceNotifier observer(*notifier_);
        observer.observe(step('F', 1), Origin::check, noon);
        sync();
        observer.observe(step('R', 1), Origin::check, noon);
        sync();
        QCOMPARE(summaries(), (QStringList{"转发失败", "转发已恢复"}));
        QTEST(service_->calls[0].actions, "failure");
        QTEST(service_->calls[1].actions, "recovery");
    }

    // The fake service invokes the actions as a real one does; ours reach the handler with the
    // activation token sent before them, other applications' never do.
    void invokedActionsReachTheHandler()
    {
        QList<std::pair<BrevantApp::NotificationAction, QString>> chosen;
        notifier_->setActionHandler([&](BrevantApp::NotificationAction action, const QString& token) {
            chosen.append({action, token});
        });
        sync();
        ServiceNotifier observer(*notifier_);
        observer.observe(step('F', 1), Origin::check, noon);
        sync();
        const uint failure = notifier_->shownId(BrevantApp::NotificationKind::forwarding);
        QVERIFY(failure != 0);

        service_->invoke(failure, QStringLiteral("retry"));
        QTRY_COMPARE(chosen.size(), 1);
        QCOMPARE(chosen[0].first, BrevantApp::NotificationAction::retry);
        QCOMPARE(chosen[0].second, QString());

        // The failure is told again (a second episode) and clicked, with a token to raise with.
        observer.observe(step('R', 1), Origin::check, noon);
        observer.observe(step('F', 1), Origin::check, noon);
        sync();
        const uint again = notifier_->shownId(BrevantApp::NotificationKind::forwarding);
        service_->invoke(again, QStringLiteral("default"), QStringLiteral("token-42"));
        QTRY_COMPARE(chosen.size(), 2);
        QCOMPARE(chosen[1].first, BrevantApp::NotificationAction::open);
        QCOMPARE(chosen[1].second, QStringLiteral("token-42"));

        // Another application's bubble, and a key we never offered: nothing.
        service_->invoke(again + 100, QStringLiteral("default"), QStringLiteral("theirs"));
        observer.observe(step('R', 1), Origin::check, noon);
        sync();
        service_->invoke(notifier_->shownId(BrevantApp::NotificationKind::forwarding),
                         QStringLiteral("reply"));
        sync();
        QCOMPARE(chosen.size(), 2);
    }
};

QUOREL_APP_TEST_MAIN(DesktopNotificationsTest)
#include "DesktopNotificationsTest.moc"
