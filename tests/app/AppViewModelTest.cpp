#include "ModelHarness.h"
#include "TestEnvironment.h"

#include "BrevantCore/Logging/LogManager.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <filesystem>
#include <fstream>

using BrevantApp::AppSection;
using BrevantApp::AppViewModel;
using BrevantAppTest::ModelHarness;
using BrevantCore::ForwarderConfig;
using BrevantCore::ServiceStatus;

namespace {

// The expected texts are written out in full, so a change of wording in the application shows up
// as a failure here.
const QString invalidPortText = QStringLiteral("本地监听端口无效，请输入 1024 到 65535 之间的数字。");
const QString savedText = QStringLiteral("设置已保存。启动状态变更请使用上方启动/停止按钮。");
const QString restartedText = QStringLiteral("设置已保存，运行中的转发已按新配置自动重启。");
const QString initialFeedback = QStringLiteral("修改配置后请点击保存设置。");

// Starts from the defaults and makes the given port the sole recent one: port 18090 gives
// recentListenPorts {18090}.
ForwarderConfig configWith(bool autoStart, std::int64_t port = 18082)
{
    ForwarderConfig config = ForwarderConfig::defaults();
    config.autoStart = autoStart;
    config.listenPort = port;
    config.recentListenPorts = {port};
    return config;
}

// A line only the test writes, to tell whether the preview was read again.
void appendMarker(ModelHarness& harness, const std::string& marker)
{
    // Writes straight to the file and bypasses the model, so the marker can reach the preview only
    // through a new read.
    BrevantCore::LogManager(harness.logFile()).append(marker, std::chrono::system_clock::now());
}

} // namespace

// The model on a real controller with faked processes: start-up, how snapshots reach the
// properties, saving, the service actions with and without pending drafts, reset and the
// start-at-login switch.
class AppViewModelTest : public QObject {
    Q_OBJECT

private slots:
    // Uses start() rather than startAndWait() and compares before any settling, so these are the
    // values the first paint would show.
    void initialValuesBeforeStartupFinishes()
    {
        ModelHarness harness;
        AppViewModel& model = harness.start();
        QCOMPARE(model.selectedSection(), AppSection::status);
        QCOMPARE(model.state().status(), ServiceStatus::stopped);
        // Both the saved configuration and the draft begin as the defaults, so the form does not
        // look edited while the file is still being loaded.
        QVERIFY(model.state().savedConfig() == ForwarderConfig::defaults());
        QVERIFY(model.draft().config() == ForwarderConfig::defaults());
        QVERIFY(!model.state().currentTarget().has_value());
        QCOMPARE(model.state().lastCheckText(), QStringLiteral("尚未检查"));
        QCOMPARE(model.state().lastErrorText(), QStringLiteral("无"));
        QCOMPARE(model.state().processIdentifierText(), QStringLiteral("无"));
        QCOMPARE(model.state().socatRuntimeText(), QStringLiteral("未检测"));
        QCOMPARE(model.draft().discoveryURLText(),
                 QString::fromStdString(ForwarderConfig::defaultDiscoveryURL().absoluteString()));
        QCOMPARE(model.draft().listenPortText(), QStringLiteral("18082"));
        QCOMPARE(model.settings().feedbackText(), initialFeedback);
        QVERIFY(!model.settings().feedbackIsError());
        // The entry is read before the first paint, so the switch and its text agree at once.
        QCOMPARE(model.autoStart().statusText(), QStringLiteral("已关闭，登录 Linux 后不会自动启动。"));
        QCOMPARE(model.logs().text(), QString());
        QCOMPARE(model.state().socatExecutableText(), QString::fromStdString(harness.socatPath().string()));
        // A path alone is not a socat: no file is there, and the page says so.
        QCOMPARE(model.state().forwarderExecutableText(),
                 QStringLiteral("未找到 socat，请安装 socat 软件包"));
        // The folder offered to the user is the parent of the log file, not the log file itself.
        QCOMPARE(model.logsDirectoryURL().toLocalFile(),
                 QString::fromStdString(harness.logFile().parent_path().string()));
        // Lets the pending start-up finish before the harness goes out of scope.
        harness.settle();
    }

    // With no configuration file, start-up creates one from the defaults. Auto start is off in
    // them, so no process may be launched.
    void startupWithoutConfigWritesDefaultsAndStaysStopped()
    {
        ModelHarness harness;
        AppViewModel& model = harness.startAndWait();
        QVERIFY(std::filesystem::exists(harness.configFile()));
        QVERIFY(harness.readConfig() == ForwarderConfig::defaults());
        QCOMPARE(model.state().status(), ServiceStatus::stopped);
        QVERIFY(harness.launcher->commands.empty());
        QCOMPARE(model.autoStart().statusText(), QStringLiteral("已关闭，登录 Linux 后不会自动启动。"));
        // The text has moved on from the "未检测" shown before start-up, because the port has been
        // looked at by now.
        QCOMPARE(model.state().socatRuntimeText(), QStringLiteral("未监听"));
        QVERIFY(model.logs().text().contains(QStringLiteral("Configuration loaded")));
        // The monitor is armed for its first check, one interval away.
        QVERIFY(harness.scheduler->isPending());
        // Exactly one interval was requested, which shows that start-up did not arm the timer
        // twice.
        QCOMPARE(harness.scheduler->intervals.size(), std::size_t(1));
        QCOMPARE(harness.scheduler->intervals.front(), std::chrono::seconds(60));
    }

    void startupWithAutoStartRunsTheForwarder()
    {
        ModelHarness harness;
        // Configuration and autostart entry must be on disk before the model starts, because
        // start-up reads them.
        harness.writeConfig(configWith(true));
        // An installed autostart entry shows on the switch.
        std::filesystem::create_directories(harness.autostartDirectory());
        std::ofstream(harness.autostartDirectory() / "com.norvane.brevant.desktop") << "[Desktop Entry]\n";
        AppViewModel& model = harness.startAndWait();
        // One launch, not two: loading the configuration and the automatic start together run the
        // forwarder a single time.
        QCOMPARE(harness.launcher->commands.size(), std::size_t(1));
        QCOMPARE(model.state().status(), ServiceStatus::running);
        QCOMPARE(model.state().processIdentifierText(), QStringLiteral("4000"));
        QCOMPARE(model.state().socatRuntimeText(), QStringLiteral("App 启动的 socat [PID=4000]"));
        QVERIFY(model.state().currentTarget().has_value());
        QCOMPARE(QString::fromStdString(model.state().currentTarget()->host()), QStringLiteral("10.0.0.5"));
        // Two separate sources agree here: the switch follows the entry file, while the draft
        // follows the saved preference. Either one can be on without the other.
        QVERIFY(model.autoStart().isEnabled());
        QVERIFY(model.draft().autoStart());
        QCOMPARE(model.autoStart().statusText(), QStringLiteral("已开启，登录 Linux 后会自动启动 App。"));
        QVERIFY(
            model.logs().text().contains(QStringLiteral("Auto start enabled: starting forwarding service")));
    }

    void foreignListenerIsNamed()
    {
        ModelHarness harness;
        // The answer has to be in place before start-up, since the port is probed during it.
        harness.probe->listenerAnswer = BrevantCore::ListenerProcess{"nginx", 812};
        AppViewModel& model = harness.startAndWait();
        QCOMPARE(model.state().socatRuntimeText(), QStringLiteral("端口被 nginx 占用 [PID=812]"));
        // The occupant is named as who holds the port, never as the forwarder.
        QCOMPARE(model.state().processIdentifierText(), QStringLiteral("无"));
    }

    // Covers both kinds of edits: those that an action saves and those that are still open when
    // the service state changes.
    void snapshotWhileEditingKeepsTheDrafts()
    {
        ModelHarness harness;
        AppViewModel& model = harness.startAndWait();
        model.draft().setListenHost(QStringLiteral("127.0.0.2"));
        model.draft().setListenPortText(QStringLiteral("19000"));
        model.draft().setDiscoveryURLText(QStringLiteral("http://edited.example.com/"));
        harness.launcher->nextPid = 5100;
        // The three edits above are pending, so this saves them before it launches; port 19000 is
        // then expected in the file.
        model.startService();
        harness.settle();
        // The service state arrives, the user's edits stay. The draft differs from the saved
        // configuration, so the start saved it first; the saved values show from then on.
        QCOMPARE(model.state().status(), ServiceStatus::running);
        QCOMPARE(model.draft().listenPortText(), QStringLiteral("19000"));
        QCOMPARE(harness.readConfig().listenPort, 19000);

        QCOMPARE(model.draft().listenHost(), QStringLiteral("127.0.0.2"));
        QVERIFY(!model.draft().hasUnsavedChanges());

        model.draft().setListenPortText(QStringLiteral("19001"));
        model.draft().setFailureThreshold(9);
        // Created after the edits and right before the stop, so the count holds just the signals
        // of the stop itself.
        QSignalSpy stateSpy(&model.state(), &BrevantApp::ServiceState::changed);
        model.stopService();
        harness.settle();
        QCOMPARE(model.state().status(), ServiceStatus::stopped);
        // One redraw for the interim "停止中", one for the stopped snapshot.
        QCOMPARE(stateSpy.count(), 2);
        QCOMPARE(model.draft().listenPortText(), QStringLiteral("19001"));
        QCOMPARE(model.draft().failureThreshold(), 9);
        // The edit to 9 lives in the draft alone; the saved value is still the 3 it had before.
        QCOMPARE(model.state().savedConfig().failureThreshold, 3);
        QCOMPARE(model.state().processIdentifierText(), QStringLiteral("无"));

        // However many snapshots come, the edits stay until they are saved.
        model.stopService();
        // Stopping a stopped service and running a timed check bring further snapshots. A true
        // result from fire() confirms that a check was still pending after the stop.
        QVERIFY(harness.scheduler->fire());
        harness.settle();
        QCOMPARE(model.draft().listenPortText(), QStringLiteral("19001"));
        QCOMPARE(model.draft().failureThreshold(), 9);
        QVERIFY(model.draft().hasUnsavedChanges());
    }

    void errorTextAndCheckTime()
    {
        ModelHarness harness;
        AppViewModel& model = harness.startAndWait();
        // The fake launcher raises this exception on the next launch. Its message has to survive
        // the way through the controller into the error text.
        harness.launcher->failure = std::make_exception_ptr(std::runtime_error("spawn refused"));
        model.startService();
        harness.settle();
        QCOMPARE(model.state().status(), ServiceStatus::failed);
        QVERIFY2(model.state().lastErrorText().contains(QStringLiteral("spawn refused")),
                 qPrintable(model.state().lastErrorText()));
        // Neither load nor a start is a check: the check time stays unset.
        QCOMPARE(model.state().lastCheckText(), QStringLiteral("尚未检查"));

        // With the failure cleared, the same action must recover from the failed state and also
        // remove the old error.
        harness.launcher->failure = nullptr;
        model.startService();
        harness.settle();
        QCOMPARE(model.state().status(), ServiceStatus::running);
        QCOMPARE(model.state().lastErrorText(), QStringLiteral("无"));

        model.checkNow();
        harness.settle();
        // The anchored pattern accepts a bare time such as 09:05:30 and nothing around it, so the
        // "尚未检查" placeholder cannot pass.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"))
                     .match(model.state().lastCheckText())
                     .hasMatch(),
                 qPrintable(model.state().lastCheckText()));
        const QString checked = model.state().lastCheckText();
        model.stopService();
        harness.settle();
        // A stop is not a check either, so the time of the last one has to stay as it was.
        QCOMPARE(model.state().lastCheckText(), checked);
    }

    // The feedback reads what the controller did: a running forwarder is said to be
    // restarted only when the save restarted it (a new port), never for a change that leaves
    // it alone (the check interval).
    void saveFeedback_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("feedback");
        // Counts all launches of the test, including the first start: a running forwarder gives 1,
        // and a restart caused by the save makes it 2.
        QTest::addColumn<std::size_t>("launches");
        QTest::newRow("stopped, port changed") << false << "18090" << 60 << savedText << std::size_t(0);
        QTest::newRow("running, port changed: restarted")
            << true << "18090" << 60 << restartedText << std::size_t(2);
        // The interval goes from 60 to 15 while the port stays 18082, so the forwarder keeps its
        // process and the launch count stays at 1.
        QTest::newRow("running, interval only: not restarted")
            << true << "18082" << 15 << savedText << std::size_t(1);
        // Saving without any difference still goes through and reports success, but must not
        // restart anything.
        QTest::newRow("running, nothing changed") << true << "18082" << 60 << savedText << std::size_t(1);
    }
    void saveFeedback()
    {
        QFETCH(bool, running);
        QFETCH(QString, port);
        QFETCH(int, interval);
        QFETCH(QString, feedback);
        QFETCH(std::size_t, launches);
        ModelHarness harness;
        AppViewModel& model = harness.startAndWait();
        // The service is started before the drafts are edited. Otherwise the start would save the
        // edits itself and the save below would have nothing left to change.
        if (running) {
            model.startService();
            harness.settle();
            QCOMPARE(model.state().status(), ServiceStatus::running);
        }
        model.draft().setListenPortText(port);
        model.draft().setCheckIntervalSeconds(interval);
        model.settings().save();
        // Set at once by save(); the final text comes after the controller has answered.
        QCOMPARE(model.settings().feedbackText(), QStringLiteral("正在保存设置..."));
        harness.settle();
        QCOMPARE(model.settings().feedbackText(), feedback);
        QVERIFY(!model.settings().feedbackIsError());
        QVERIFY(!model.draft().hasUnsavedChanges());
        QCOMPARE(QString::number(harness.readConfig().listenPort), port);
        QCOMPARE(harness.readConfig().checkIntervalSeconds, interval);
        // The proof behind the feedback text: a restart is claimed only in the row where a second
        // launch took place.
        QCOMPARE(harness.launcher->commands.size(), launches);
        QCOMPARE(model.state().status(), running ? ServiceStatus::running : ServiceStatus::stopped);
    }

    void saveFailureShowsTheError()
    {
        ModelHarness harness;
        AppViewModel& model = harness.startAndWait();
        // A folder where the file belongs: the atomic replace fails, even for root.
        std::filesystem::remove(harness.configFile());
        // The file was removed first because no folder can be created below a regular file. The
        // inner folder makes the configuration path a folder that is not empty.
        std::filesystem::create_directories(harness.configFile() / "occupied");
        model.draft().setListenPortText(QStringLiteral("18090"));
        model.settings().save();
        harness.settle();
        // The failure arrives from the controller, so unlike a refused draft it is visible only
        // after settling.
        QVERIFY(model.settings().feedbackIsError());
        QVERIFY(model.state().lastErrorText() != QStringLiteral("无"));
        QCOMPARE(model.settings().feedbackText(),
                 QStringLiteral("保存失败：") + model.state().lastErrorText());
        // What the user typed stays in the form beside the error, for a second try.
        QVERIFY(model.draft().hasUnsavedChanges());
        QCOMPARE(model.draft().listenPortText(), QStringLiteral("18090"));
        // The saved configuration keeps the old port, since it follows successful writes and not
        // attempts. That is why the draft with 18090 still counts as unsaved.
        QCOMPARE(harness.model().state().savedConfig().listenPort, 18082);
        // The folder freed, the same edits save.
        std::filesystem::remove_all(harness.configFile());
        // No field is set again before this second attempt, which shows that the failed one left
        // the drafts fit to be saved.
        model.settings().save();
        harness.settle();
        QVERIFY(!model.settings().feedbackIsError());
        QVERIFY(!model.draft().hasUnsavedChanges());
        QCOMPARE(harness.readConfig().listenPort, 18090);
    }

    void actionSavesPendingDraftsFirst_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("start") << "start";
        QTest::newRow("restart") << "restart";
        QTest::newRow("check") << "check";
    }
    // Start, restart and check share one rule: pending edits are saved before the action runs.
    void actionSavesPendingDraftsFirst()
    {
        QFETCH(QString, action);
        ModelHarness harness;
        AppViewModel& model = harness.startAndWait();
        // The leading space makes the draft need rewriting, which the check two statements further
        // down expects to have happened already.
        model.draft().setListenPortText(QStringLiteral(" 18091"));
        runAction(model, action);
        QCOMPARE(model.settings().feedbackText(), QStringLiteral("检测到设置变更，正在先保存..."));
        // Trimmed before the controller answers, so the field shows the value that will be saved.
        QCOMPARE(model.draft().listenPortText(), QStringLiteral("18091"));
        harness.settle();
        QCOMPARE(harness.readConfig().listenPort, 18091);
        QCOMPARE(model.settings().feedbackText(), savedText);
        QVERIFY(!model.settings().feedbackIsError());
        // A check does not launch the forwarder, so these expectations hold for start and restart
        // only. One launch is enough there: saving while stopped starts nothing, and a restart
        // from the stopped state starts once.
        if (action != QStringLiteral("check")) {
            QCOMPARE(harness.launcher->commands.size(), std::size_t(1));
            QCOMPARE(model.state().status(), ServiceStatus::running);
        }
    }

    void actionWithInvalidDraftDoesNotRun_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("urlDraft");
        QTest::addColumn<QString>("portDraft");
        QTest::addColumn<QString>("feedback");
        const QString url = QStringLiteral("http://discovery.example.com/dynamic-port");
        QTest::newRow("start, bad port") << "start" << url << "1023" << invalidPortText;
        QTest::newRow("restart, bad port") << "restart" << url << "abc" << invalidPortText;
        // An emptied port field is refused like any other bad text and does not fall back to the
        // default or the saved port.
        QTest::newRow("check, bad port") << "check" << url << "" << invalidPortText;
        QTest::newRow("start, bad url")
            << "start"
            << "ftp://x"
            << "18082" << QStringLiteral("动态地址接口无效，请输入 http:// 或 https:// 开头的完整地址。");
    }
    // A refused draft has to stop the action before it has any effect: no launch, no lookup, no
    // change of status.
    void actionWithInvalidDraftDoesNotRun()
    {
        QFETCH(QString, action);
        QFETCH(QString, urlDraft);
        QFETCH(QString, portDraft);
        QFETCH(QString, feedback);
        ModelHarness harness;
        AppViewModel& model = harness.startAndWait();
        // Start-up may have made lookups of its own, so the count is compared with this value
        // instead of zero.
        const int lookups = harness.resolver->lookupCount();
        model.draft().setDiscoveryURLText(urlDraft);
        model.draft().setListenPortText(portDraft);
        // Written after start-up has read the log, so finding it later proves that the refused
        // action refreshed the preview.
        appendMarker(harness, "marker before the action");
        runAction(model, action);
        harness.settle();
        QCOMPARE(model.settings().feedbackText(), feedback);
        QVERIFY(model.settings().feedbackIsError());
        QVERIFY(harness.launcher->commands.empty());
        QCOMPARE(harness.resolver->lookupCount(), lookups);
        QCOMPARE(model.state().status(), ServiceStatus::stopped);
        QCOMPARE(model.draft().listenPortText(), portDraft);
        // The log preview is read again all the same.
        QVERIFY(model.logs().text().contains(QStringLiteral("marker before the action")));
    }

    // With nothing to save, the action skips the saving step, and the hint from start-up is not
    // replaced by a message about a save.
    void actionWithoutPendingChangesLeavesTheFeedback()
    {
        ModelHarness harness;
        AppViewModel& model = harness.startAndWait();
        model.startService();
        harness.settle();
        QCOMPARE(model.settings().feedbackText(), initialFeedback);
        QCOMPARE(model.state().status(), ServiceStatus::running);
    }

    // Stopping takes nothing from the form, so bad drafts must not keep the user from ending the
    // service.
    void stopWorksWithInvalidDrafts()
    {
        ModelHarness harness;
        AppViewModel& model = harness.startAndWait();
        model.startService();
        harness.settle();
        QCOMPARE(model.state().status(), ServiceStatus::running);
        model.draft().setListenPortText(QStringLiteral("abc"));
        model.settings().save();
        // Leaves an error in the feedback on purpose; the stop has to keep it, because the field
        // it describes is still wrong.
        QCOMPARE(model.settings().feedbackText(), invalidPortText);
        model.stopService();
        harness.settle();
        QCOMPARE(model.state().status(), ServiceStatus::stopped);
        // Stopped by a single terminate call, with no repeated request to the same process.
        QCOMPARE(harness.launcher->processes.front()->terminateCalls, 1);
        QCOMPARE(model.draft().listenPortText(), QStringLiteral("abc"));
        QCOMPARE(model.settings().feedbackText(), invalidPortText);
        QVERIFY(model.settings().feedbackIsError());
        QVERIFY(model.logs().text().contains(QStringLiteral("socat stopped")));
    }

    // Resetting changes the form alone. The defaults stay in the fields past later snapshots,
    // until the user saves or edits them.
    void resetRestoresDefaultsUntilTheNextSnapshot()
    {
        ModelHarness harness;
        AppViewModel& model = harness.startAndWait();
        // Saves values that differ from the defaults, 18095 and 120 seconds, so that the reset has
        // something to undo.
        model.settings().setAutoStartPreference(true);
        model.draft().setListenPortText(QStringLiteral("18095"));
        model.draft().setCheckIntervalSeconds(120);
        model.settings().save();
        harness.settle();
        QCOMPARE(harness.readConfig().listenPort, 18095);

        model.draft().setDiscoveryURLText(QStringLiteral("http://typed.example.com/"));
        model.settings().reset();
        // Every field the page edits, start at login excepted: that one follows the switch.
        ForwarderConfig defaultsWithAutoStart = ForwarderConfig::defaults();
        // Two values are not reset: the start-at-login preference, and the recent ports, which are
        // taken over from the saved file.
        defaultsWithAutoStart.autoStart = true;
        defaultsWithAutoStart.recentListenPorts = harness.readConfig().recentListenPorts;
        QVERIFY(model.draft().config() == defaultsWithAutoStart);
        QCOMPARE(model.draft().listenPortText(), QStringLiteral("18082"));
        QCOMPARE(model.draft().discoveryURLText(),
                 QString::fromStdString(ForwarderConfig::defaultDiscoveryURL().absoluteString()));
        QCOMPARE(model.settings().feedbackText(), QStringLiteral("已恢复默认值，点击保存设置后生效。"));
        QVERIFY(!model.settings().feedbackIsError());
        // The draft is back at 18082 while the file still holds 18095, so the defaults count as an
        // unsaved edit.
        QVERIFY(model.draft().hasUnsavedChanges());
        // Nothing saved, the autostart entry untouched.
        QCOMPARE(harness.readConfig().listenPort, 18095);
        QVERIFY(std::filesystem::exists(harness.autostartDirectory() / "com.norvane.brevant.desktop"));

        // The next snapshot leaves the defaults in the fields, so the feedback stays true.
        model.stopService();
        // The stop and the timed check deliver snapshots carrying the saved 18095, which must not
        // replace the 18082 in the field.
        QVERIFY(harness.scheduler->fire());
        harness.settle();
        QCOMPARE(model.draft().listenPortText(), QStringLiteral("18082"));
        QCOMPARE(model.draft().checkIntervalSeconds(), ForwarderConfig::defaultCheckIntervalSeconds);
        QVERIFY(model.draft().autoStart());
        QCOMPARE(model.settings().feedbackText(), QStringLiteral("已恢复默认值，点击保存设置后生效。"));
    }

    // Works without settle(): flipping the switch writes or removes the entry file before the call
    // returns.
    void autoStartSwitch()
    {
        ModelHarness harness;
        AppViewModel& model = harness.startAndWait();
        const auto entry = harness.autostartDirectory() / "com.norvane.brevant.desktop";
        model.settings().setAutoStartPreference(true);
        QVERIFY(std::filesystem::exists(entry));
        QVERIFY(model.autoStart().isEnabled());
        QVERIFY(model.draft().autoStart());
        // The entry takes effect at once, but the preference in the configuration changes only
        // with a save, hence the unsaved draft.
        QVERIFY(!model.state().savedConfig().autoStart);
        QVERIFY(model.draft().hasUnsavedChanges());
        QCOMPARE(model.autoStart().statusText(), QStringLiteral("已开启，登录 Linux 后会自动启动 App。"));
        QCOMPARE(model.settings().feedbackText(),
                 QStringLiteral("开机启动已开启，点击保存设置后同步保存偏好。"));
        QVERIFY(!model.settings().feedbackIsError());

        model.settings().setAutoStartPreference(false);
        // Switching off deletes the file instead of marking the entry as disabled.
        QVERIFY(!std::filesystem::exists(entry));
        QVERIFY(!model.autoStart().isEnabled());
        QVERIFY(!model.draft().autoStart());
        QCOMPARE(model.autoStart().statusText(), QStringLiteral("已关闭，登录 Linux 后不会自动启动。"));
        QCOMPARE(model.settings().feedbackText(),
                 QStringLiteral("开机启动已关闭，点击保存设置后同步保存偏好。"));
    }

    // When the entry cannot be written, the switch, the draft and the texts must all show that
    // start at login is still off.
    void autoStartSwitchFlipsBackWhenInstallingFails()
    {
        ModelHarness harness;
        AppViewModel& model = harness.startAndWait();
        // A regular file where the autostart folder belongs: no entry can be written, even as root.
        std::filesystem::create_directories(harness.autostartDirectory().parent_path());
        // The parent folder must exist for this file to be created, so just that one is made
        // above.
        std::ofstream(harness.autostartDirectory()) << "not a folder";
        // Connected before the switch is used, so that a signal sent during the call is counted.
        QSignalSpy entrySpy(&model.autoStart(), &BrevantApp::AutoStartEntry::changed);
        model.settings().setAutoStartPreference(true);
        QVERIFY(!model.autoStart().isEnabled());
        QVERIFY(!model.draft().autoStart());
        // Announced although the state stayed, so a switch that already shows "on" flips back.
        QVERIFY(entrySpy.count() >= 1);
        QCOMPARE(model.autoStart().statusText(), QStringLiteral("开机启动状态变更失败。"));
        QVERIFY(model.settings().feedbackText().startsWith(QStringLiteral("开机启动设置失败：")));
        // The message has to be longer than its prefix, meaning that a reason for the failure
        // follows it.
        QVERIFY(model.settings().feedbackText().size() > QStringLiteral("开机启动设置失败：").size());
        QVERIFY(model.settings().feedbackIsError());
    }

    // All four combinations of saved preference and installed entry, as the two can drift apart
    // outside the application.
    void startupShowsTheAutostartEntryAndKeepsThePreference_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("installed");
        QTest::newRow("entry installed, preference saved off") << false << true;
        QTest::newRow("entry missing, preference saved on") << true << false;
        QTest::newRow("both on") << true << true;
        QTest::newRow("both off") << false << false;
    }

    // The expected switch state is derived from the entry and the expected draft from the saved
    // preference. In the first row the switch is on, the draft is off, and nothing counts as
    // edited.
    void startupShowsTheAutostartEntryAndKeepsThePreference()
    {
        QFETCH(bool, saved);
        QFETCH(bool, installed);
        ModelHarness harness;
        harness.writeConfig(configWith(saved));
        if (installed) {
            std::filesystem::create_directories(harness.autostartDirectory());
            std::ofstream(harness.autostartDirectory() / "com.norvane.brevant.desktop")
                << "[Desktop Entry]\n";
        }
        AppViewModel& model = harness.startAndWait();
        const QString stateText = installed ? QStringLiteral("已开启，登录 Linux 后会自动启动 App。")
                                            : QStringLiteral("已关闭，登录 Linux 后不会自动启动。");
        QCOMPARE(model.autoStart().isEnabled(), installed);
        QCOMPARE(model.autoStart().statusText(), stateText);
        // Reading the entry is no edit: the saved preference stays until the switch is used.
        QCOMPARE(model.draft().autoStart(), saved);
        QVERIFY(!model.draft().hasUnsavedChanges());

        // A health check in between leaves the switch agreeing with the text under it.
        QVERIFY(harness.scheduler->fire());
        harness.settle();
        QCOMPARE(model.autoStart().isEnabled(), installed);
        QCOMPARE(model.autoStart().statusText(), stateText);

        // Saving an unedited form must write the preference back unchanged and not take over the
        // state of the entry. With the entry missing and the preference on, the file still says
        // on.
        model.settings().save();
        harness.settle();
        QCOMPARE(harness.readConfig().autoStart, saved);
        QVERIFY(!model.draft().hasUnsavedChanges());
    }

    void clearAndCopyLogs()
    {
        ModelHarness harness;
        AppViewModel& model = harness.startAndWait();
        QVERIFY(model.logs().text().contains(QStringLiteral("Configuration loaded")));
        // The entry from start-up was confirmed to be in the preview first; otherwise its absence
        // after clearing would prove nothing.
        model.clearLogs();
        harness.settle();
        QVERIFY(!model.logs().text().contains(QStringLiteral("Configuration loaded")));
        model.copyLogs();
        // The clipboard has to match the preview even when little or nothing is left in it.
        QCOMPARE(QGuiApplication::clipboard()->text(), model.logs().text());

        appendMarker(harness, "after clearing");
        bool read = false;
        // Reading the log finishes later, and the callback tells when the preview has been
        // updated.
        model.logs().refresh([&read] { read = true; });
        // Keeps the event loop running until the callback has set the flag, for at most ten
        // seconds.
        QVERIFY(QTest::qWaitFor([&] { return read; }, 10000));
        QVERIFY(model.logs().text().contains(QStringLiteral("after clearing")));
        // The clipboard still holds the earlier copy; copying again takes over the refreshed text.
        model.copyLogs();
        QCOMPARE(QGuiApplication::clipboard()->text(), model.logs().text());
    }

    void sectionSelection()
    {
        ModelHarness harness;
        AppViewModel& model = harness.startAndWait();
        QSignalSpy spy(&model, &AppViewModel::selectedSectionChanged);
        model.setSelectedSection(AppSection::logs);
        // Selecting the section that is already shown is no change, so two calls give one signal.
        model.setSelectedSection(AppSection::logs);
        QCOMPARE(model.selectedSection(), AppSection::logs);
        QCOMPARE(spy.count(), 1);
    }

private:
    // Maps the action column of the tables to a model call. Any text other than "start" or
    // "restart" runs a check, so a new action name needs its own branch here.
    static void runAction(AppViewModel& model, const QString& action)
    {
        if (action == QStringLiteral("start")) {
            model.startService();
        } else if (action == QStringLiteral("restart")) {
            model.restartService();
        } else {
            model.checkNow();
        }
    }
};

// The moc output below belongs to the class above and has to follow its full definition, because
// the class is declared in this .cpp file.
QUOREL_APP_TEST_MAIN(AppViewModelTest)
#include "AppViewModelTest.moc"
