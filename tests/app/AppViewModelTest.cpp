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

const QString invalidPortText = QStringLiteral("本地监听端口无效，请输入 1024 到 65535 之间的数字。");
const QString savedText = QStringLiteral("设置已保存。启动状态变更请使用上方启动/停止按钮。");
const QString restartedText = QStringLiteral("设置已保存，运行中的转发已按新配置自动重启。");
const QString initialFeedback = QStringLiteral("修改配置后请点击保存设置。");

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
    BrevantCore::LogManager(harness.logFile()).append(marker, std::chrono::system_clock::now());
}

} // namespace

// The model on a real controller with faked processes: start-up, how snapshots reach the
// properties, saving, the service actions with and without pending drafts, reset and the
// start-at-login switch.
class AppViewModelTest : public QObject {
    Q_OBJECT

private slots:
    void initialValuesBeforeStartupFinishes()
    {
        ModelHarness harness;
        AppViewModel& model = harness.start();
        QCOMPARE(model.selectedSection(), AppSection::status);
        QCOMPARE(model.serviceStatus(), ServiceStatus::stopped);
        QVERIFY(model.config() == ForwarderConfig::defaults());
        QVERIFY(!model.currentTarget().has_value());
        QCOMPARE(model.lastCheckText(), QStringLiteral("尚未检查"));
        QCOMPARE(model.lastErrorText(), QStringLiteral("无"));
        QCOMPARE(model.processIdentifierText(), QStringLiteral("无"));
        QCOMPARE(model.socatRuntimeText(), QStringLiteral("未检测"));
        QCOMPARE(model.discoveryURLText(),
                 QString::fromStdString(ForwarderConfig::defaultDiscoveryURL().absoluteString()));
        QCOMPARE(model.listenPortText(), QStringLiteral("18082"));
        QCOMPARE(model.settingsFeedbackText(), initialFeedback);
        QVERIFY(!model.settingsFeedbackIsError());
        QCOMPARE(model.autoStartStatusText(), QStringLiteral("开机启动状态未检查"));
        QCOMPARE(model.logPreview(), QString());
        QCOMPARE(model.socatExecutableText(), QString::fromStdString(harness.socatPath().string()));
        // A path is known even though no file is there.
        QCOMPARE(model.forwarderExecutableText(), QStringLiteral("已内置"));
        QCOMPARE(model.logsDirectoryURL().toLocalFile(),
                 QString::fromStdString(harness.logFile().parent_path().string()));
        harness.settle();
    }

    void startupWithoutConfigWritesDefaultsAndStaysStopped()
    {
        ModelHarness harness;
        AppViewModel& model = harness.startAndWait();
        QVERIFY(std::filesystem::exists(harness.configFile()));
        QVERIFY(harness.readConfig() == ForwarderConfig::defaults());
        QCOMPARE(model.serviceStatus(), ServiceStatus::stopped);
        QVERIFY(harness.launcher->commands.empty());
        QCOMPARE(model.autoStartStatusText(), QStringLiteral("已关闭，登录 Linux 后不会自动启动。"));
        QCOMPARE(model.socatRuntimeText(), QStringLiteral("未监听"));
        QVERIFY(model.logPreview().contains(QStringLiteral("Configuration loaded")));
        // The monitor is armed for its first check, one interval away.
        QVERIFY(harness.scheduler->isPending());
        QCOMPARE(harness.scheduler->intervals.size(), std::size_t(1));
        QCOMPARE(harness.scheduler->intervals.front(), std::chrono::seconds(60));
    }

    void startupWithAutoStartRunsTheForwarder()
    {
        ModelHarness harness;
        harness.writeConfig(configWith(true));
        // An installed autostart entry is read into the working copy.
        std::filesystem::create_directories(harness.autostartDirectory());
        std::ofstream(harness.autostartDirectory() / "com.norvane.brevant.desktop") << "[Desktop Entry]\n";
        AppViewModel& model = harness.startAndWait();
        QCOMPARE(harness.launcher->commands.size(), std::size_t(1));
        QCOMPARE(model.serviceStatus(), ServiceStatus::running);
        QCOMPARE(model.processIdentifierText(), QStringLiteral("4000"));
        QCOMPARE(model.socatRuntimeText(), QStringLiteral("App 启动的 socat [PID=4000]"));
        QVERIFY(model.currentTarget().has_value());
        QCOMPARE(QString::fromStdString(model.currentTarget()->host()), QStringLiteral("10.0.0.5"));
        QVERIFY(model.config().autoStart);
        QCOMPARE(model.autoStartStatusText(), QStringLiteral("已开启，登录 Linux 后会自动启动 App。"));
        QVERIFY(
            model.logPreview().contains(QStringLiteral("Auto start enabled: starting forwarding service")));
    }

    void foreignListenerIsNamed()
    {
        ModelHarness harness;
        harness.probe->listenerAnswer = BrevantCore::ListenerProcess{"nginx", 812};
        AppViewModel& model = harness.startAndWait();
        QCOMPARE(model.socatRuntimeText(), QStringLiteral("端口被 nginx 占用 [PID=812]"));
        QCOMPARE(model.processIdentifierText(), QStringLiteral("812"));
    }

    void snapshotWhileEditingKeepsTheDrafts()
    {
        ModelHarness harness;
        AppViewModel& model = harness.startAndWait();
        ForwarderConfig edited = model.config();
        edited.listenHost = "127.0.0.2";
        model.setConfig(edited);
        model.setEditingSettings(true);
        model.setListenPortText(QStringLiteral("19000"));
        model.setDiscoveryURLText(QStringLiteral("http://edited.example.com/"));
        harness.launcher->nextPid = 5100;
        model.startService();
        harness.settle();
        // The service state arrives, the user's edits stay. The draft differs from the saved
        // configuration, so the start saved it first; editing ended with that save.
        QCOMPARE(model.serviceStatus(), ServiceStatus::running);
        QCOMPARE(model.listenPortText(), QStringLiteral("19000"));
        QCOMPARE(harness.readConfig().listenPort, 19000);

        model.setEditingSettings(true);
        model.setListenPortText(QStringLiteral("19001"));
        edited = model.config();
        edited.failureThreshold = 9;
        model.setConfig(edited);
        QSignalSpy statusSpy(&model, &AppViewModel::serviceStatusChanged);
        model.stopService();
        harness.settle();
        QCOMPARE(model.serviceStatus(), ServiceStatus::stopped);
        QCOMPARE(statusSpy.count(), 1);
        QCOMPARE(model.listenPortText(), QStringLiteral("19001"));
        QCOMPARE(model.config().failureThreshold, 9);
        QCOMPARE(model.persistedConfig().failureThreshold, 3);
        QCOMPARE(model.processIdentifierText(), QStringLiteral("无"));

        // Without the editing flag the next snapshot brings the saved values back.
        model.setEditingSettings(false);
        model.stopService();
        harness.settle();
        QCOMPARE(model.listenPortText(), QStringLiteral("19000"));
        QCOMPARE(model.config().failureThreshold, 3);
    }

    void errorTextAndCheckTime()
    {
        ModelHarness harness;
        AppViewModel& model = harness.startAndWait();
        harness.launcher->failure = std::make_exception_ptr(std::runtime_error("spawn refused"));
        model.startService();
        harness.settle();
        QCOMPARE(model.serviceStatus(), ServiceStatus::failed);
        QVERIFY2(model.lastErrorText().contains(QStringLiteral("spawn refused")),
                 qPrintable(model.lastErrorText()));
        // Neither load nor a start is a check: the check time stays unset.
        QCOMPARE(model.lastCheckText(), QStringLiteral("尚未检查"));

        harness.launcher->failure = nullptr;
        model.startService();
        harness.settle();
        QCOMPARE(model.serviceStatus(), ServiceStatus::running);
        QCOMPARE(model.lastErrorText(), QStringLiteral("无"));

        model.checkNow();
        harness.settle();
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"))
                     .match(model.lastCheckText())
                     .hasMatch(),
                 qPrintable(model.lastCheckText()));
        const QString checked = model.lastCheckText();
        model.stopService();
        harness.settle();
        QCOMPARE(model.lastCheckText(), checked);
    }

    void saveFeedback_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("feedback");
        QTest::newRow("stopped") << false << "18090" << savedText;
        QTest::newRow("running, port changed: restarted") << true << "18090" << restartedText;
        QTest::newRow("running, nothing that needs a restart") << true << "18082" << restartedText;
    }
    void saveFeedback()
    {
        QFETCH(bool, running);
        QFETCH(QString, port);
        QFETCH(QString, feedback);
        ModelHarness harness;
        AppViewModel& model = harness.startAndWait();
        if (running) {
            model.startService();
            harness.settle();
            QCOMPARE(model.serviceStatus(), ServiceStatus::running);
        }
        model.setEditingSettings(true);
        model.setListenPortText(port);
        model.saveSettings();
        QCOMPARE(model.settingsFeedbackText(), QStringLiteral("正在保存设置..."));
        harness.settle();
        QCOMPARE(model.settingsFeedbackText(), feedback);
        QVERIFY(!model.settingsFeedbackIsError());
        QVERIFY(!model.isEditingSettings());
        QCOMPARE(QString::number(harness.readConfig().listenPort), port);
        QCOMPARE(model.serviceStatus(), running ? ServiceStatus::running : ServiceStatus::stopped);
    }

    void saveFailureShowsTheError()
    {
        ModelHarness harness;
        AppViewModel& model = harness.startAndWait();
        // A folder where the file belongs: the atomic replace fails, even for root.
        std::filesystem::remove(harness.configFile());
        std::filesystem::create_directories(harness.configFile() / "occupied");
        model.setEditingSettings(true);
        model.setListenPortText(QStringLiteral("18090"));
        model.saveSettings();
        harness.settle();
        QVERIFY(model.settingsFeedbackIsError());
        QVERIFY(model.lastErrorText() != QStringLiteral("无"));
        QCOMPARE(model.settingsFeedbackText(), QStringLiteral("保存失败：") + model.lastErrorText());
        // Editing ends all the same: the next snapshot shows what the controller holds.
        QVERIFY(!model.isEditingSettings());
    }

    void actionSavesPendingDraftsFirst_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("start") << "start";
        QTest::newRow("restart") << "restart";
        QTest::newRow("check") << "check";
    }
    void actionSavesPendingDraftsFirst()
    {
        QFETCH(QString, action);
        ModelHarness harness;
        AppViewModel& model = harness.startAndWait();
        model.setEditingSettings(true);
        model.setListenPortText(QStringLiteral(" 18091"));
        runAction(model, action);
        QCOMPARE(model.settingsFeedbackText(), QStringLiteral("检测到设置变更，正在先保存..."));
        QCOMPARE(model.listenPortText(), QStringLiteral("18091"));
        harness.settle();
        QCOMPARE(harness.readConfig().listenPort, 18091);
        QCOMPARE(model.settingsFeedbackText(), savedText);
        QVERIFY(!model.settingsFeedbackIsError());
        if (action != QStringLiteral("check")) {
            QCOMPARE(harness.launcher->commands.size(), std::size_t(1));
            QCOMPARE(model.serviceStatus(), ServiceStatus::running);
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
        QTest::newRow("check, bad port") << "check" << url << "" << invalidPortText;
        QTest::newRow("start, bad url")
            << "start"
            << "ftp://x"
            << "18082" << QStringLiteral("动态地址接口无效，请输入 http:// 或 https:// 开头的完整地址。");
    }
    void actionWithInvalidDraftDoesNotRun()
    {
        QFETCH(QString, action);
        QFETCH(QString, urlDraft);
        QFETCH(QString, portDraft);
        QFETCH(QString, feedback);
        ModelHarness harness;
        AppViewModel& model = harness.startAndWait();
        const int lookups = harness.resolver->lookupCount();
        model.setEditingSettings(true);
        model.setDiscoveryURLText(urlDraft);
        model.setListenPortText(portDraft);
        appendMarker(harness, "marker before the action");
        runAction(model, action);
        harness.settle();
        QCOMPARE(model.settingsFeedbackText(), feedback);
        QVERIFY(model.settingsFeedbackIsError());
        QVERIFY(harness.launcher->commands.empty());
        QCOMPARE(harness.resolver->lookupCount(), lookups);
        QCOMPARE(model.serviceStatus(), ServiceStatus::stopped);
        QCOMPARE(model.listenPortText(), portDraft);
        // The log preview is read again all the same.
        QVERIFY(model.logPreview().contains(QStringLiteral("marker before the action")));
    }

    void actionWithoutPendingChangesLeavesTheFeedback()
    {
        ModelHarness harness;
        AppViewModel& model = harness.startAndWait();
        model.startService();
        harness.settle();
        QCOMPARE(model.settingsFeedbackText(), initialFeedback);
        QCOMPARE(model.serviceStatus(), ServiceStatus::running);
    }

    void stopWorksWithInvalidDrafts()
    {
        ModelHarness harness;
        AppViewModel& model = harness.startAndWait();
        model.startService();
        harness.settle();
        QCOMPARE(model.serviceStatus(), ServiceStatus::running);
        model.setEditingSettings(true);
        model.setListenPortText(QStringLiteral("abc"));
        model.saveSettings();
        QCOMPARE(model.settingsFeedbackText(), invalidPortText);
        model.stopService();
        harness.settle();
        QCOMPARE(model.serviceStatus(), ServiceStatus::stopped);
        QCOMPARE(harness.launcher->processes.front()->terminateCalls, 1);
        QCOMPARE(model.listenPortText(), QStringLiteral("abc"));
        QCOMPARE(model.settingsFeedbackText(), invalidPortText);
        QVERIFY(model.settingsFeedbackIsError());
        QVERIFY(model.logPreview().contains(QStringLiteral("socat stopped")));
    }

    void resetRestoresDefaultsUntilTheNextSnapshot()
    {
        ModelHarness harness;
        AppViewModel& model = harness.startAndWait();
        model.setAutoStartPreference(true);
        model.setListenPortText(QStringLiteral("18095"));
        ForwarderConfig edited = model.config();
        edited.checkIntervalSeconds = 120;
        model.setConfig(edited);
        model.saveSettings();
        harness.settle();
        QCOMPARE(harness.readConfig().listenPort, 18095);

        model.setEditingSettings(true);
        model.setDiscoveryURLText(QStringLiteral("http://typed.example.com/"));
        model.resetSettings();
        QVERIFY(model.config() == ForwarderConfig::defaults());
        QCOMPARE(model.listenPortText(), QStringLiteral("18082"));
        QCOMPARE(model.discoveryURLText(),
                 QString::fromStdString(ForwarderConfig::defaultDiscoveryURL().absoluteString()));
        QCOMPARE(model.settingsFeedbackText(), QStringLiteral("已恢复默认值，点击保存设置后生效。"));
        QVERIFY(!model.settingsFeedbackIsError());
        QVERIFY(!model.isEditingSettings());
        // Nothing saved, the autostart entry untouched.
        QCOMPARE(harness.readConfig().listenPort, 18095);
        QVERIFY(std::filesystem::exists(harness.autostartDirectory() / "com.norvane.brevant.desktop"));

        model.stopService();
        harness.settle();
        QCOMPARE(model.listenPortText(), QStringLiteral("18095"));
        QCOMPARE(model.config().checkIntervalSeconds, 120);
        QVERIFY(model.config().autoStart);
    }

    void autoStartSwitch()
    {
        ModelHarness harness;
        AppViewModel& model = harness.startAndWait();
        const auto entry = harness.autostartDirectory() / "com.norvane.brevant.desktop";
        model.setAutoStartPreference(true);
        QVERIFY(std::filesystem::exists(entry));
        QVERIFY(model.config().autoStart);
        QVERIFY(!model.persistedConfig().autoStart);
        QVERIFY(model.isEditingSettings());
        QCOMPARE(model.autoStartStatusText(), QStringLiteral("已开启，登录 Linux 后会自动启动 App。"));
        QCOMPARE(model.settingsFeedbackText(),
                 QStringLiteral("开机启动已开启，点击保存设置后同步保存偏好。"));
        QVERIFY(!model.settingsFeedbackIsError());

        model.setAutoStartPreference(false);
        QVERIFY(!std::filesystem::exists(entry));
        QVERIFY(!model.config().autoStart);
        QCOMPARE(model.autoStartStatusText(), QStringLiteral("已关闭，登录 Linux 后不会自动启动。"));
        QCOMPARE(model.settingsFeedbackText(),
                 QStringLiteral("开机启动已关闭，点击保存设置后同步保存偏好。"));
    }

    void autoStartSwitchFlipsBackWhenInstallingFails()
    {
        ModelHarness harness;
        AppViewModel& model = harness.startAndWait();
        // A regular file where the autostart folder belongs: no entry can be written, even as root.
        std::filesystem::create_directories(harness.autostartDirectory().parent_path());
        std::ofstream(harness.autostartDirectory()) << "not a folder";
        QSignalSpy configSpy(&model, &AppViewModel::configChanged);
        model.setAutoStartPreference(true);
        QVERIFY(!model.config().autoStart);
        // Announced although the value stayed, so a switch that already shows "on" flips back.
        QVERIFY(configSpy.count() >= 1);
        QCOMPARE(model.autoStartStatusText(), QStringLiteral("开机启动状态变更失败。"));
        QVERIFY(model.settingsFeedbackText().startsWith(QStringLiteral("开机启动设置失败：")));
        QVERIFY(model.settingsFeedbackText().size() > QStringLiteral("开机启动设置失败：").size());
        QVERIFY(model.settingsFeedbackIsError());
    }

    void startupShowsTheAutostartEntryUntilSaved_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("installed");
        QTest::newRow("entry installed, preference saved off") << false << true;
        QTest::newRow("entry missing, preference saved on") << true << false;
        QTest::newRow("both on") << true << true;
        QTest::newRow("both off") << false << false;
    }

    void startupShowsTheAutostartEntryUntilSaved()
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
        QCOMPARE(model.config().autoStart, installed);
        QCOMPARE(model.autoStartStatusText(), stateText);

        // A health check in between leaves the switch agreeing with the text under it.
        QVERIFY(harness.scheduler->fire());
        harness.settle();
        QCOMPARE(model.config().autoStart, installed);
        QCOMPARE(model.autoStartStatusText(), stateText);

        // Saving makes the entry's state the saved preference.
        model.saveSettings();
        harness.settle();
        QCOMPARE(harness.readConfig().autoStart, installed);
        QVERIFY(!model.isEditingSettings());
    }

    void clearAndCopyLogs()
    {
        ModelHarness harness;
        AppViewModel& model = harness.startAndWait();
        QVERIFY(model.logPreview().contains(QStringLiteral("Configuration loaded")));
        model.clearLogs();
        harness.settle();
        QVERIFY(!model.logPreview().contains(QStringLiteral("Configuration loaded")));
        model.copyLogs();
        QCOMPARE(QGuiApplication::clipboard()->text(), model.logPreview());

        appendMarker(harness, "after clearing");
        bool read = false;
        model.controllerQueue().readLogs(&model, [&](const QString& text) {
            read = true;
            model.setLogPreview(text);
        });
        QVERIFY(QTest::qWaitFor([&] { return read; }, 10000));
        QVERIFY(model.logPreview().contains(QStringLiteral("after clearing")));
        model.copyLogs();
        QCOMPARE(QGuiApplication::clipboard()->text(), model.logPreview());
    }

    void sectionSelection()
    {
        ModelHarness harness;
        AppViewModel& model = harness.startAndWait();
        QSignalSpy spy(&model, &AppViewModel::selectedSectionChanged);
        model.setSelectedSection(AppSection::logs);
        model.setSelectedSection(AppSection::logs);
        QCOMPARE(model.selectedSection(), AppSection::logs);
        QCOMPARE(spy.count(), 1);
    }

private:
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

QUOREL_APP_TEST_MAIN(AppViewModelTest)
#include "AppViewModelTest.moc"
