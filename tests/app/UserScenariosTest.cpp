#include "TestEnvironment.h"
#include "ViewHarness.h"

#include "BrevantApp/Service/AppLocations.h"
#include "BrevantApp/Texts/StatusPresentation.h"
#include "BrevantApp/Views/FeedbackLabel.h"
#include "BrevantApp/Views/SettingsForm.h"
#include "BrevantApp/Views/SettingsPage.h"
#include "BrevantCore/LaunchAgent/LaunchAgentManager.h"

#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>

using BrevantApp::AppSection;
using BrevantApp::AppViewModel;
using BrevantAppTest::ModelHarness;
using BrevantAppTest::ViewHarness;
using BrevantCore::ForwarderConfig;
using BrevantCore::ServiceStatus;

namespace {

ForwarderConfig savedConfig(bool autoStart, std::optional<BrevantCore::TargetEndpoint> target = std::nullopt)
{
    ForwarderConfig config = ForwarderConfig::defaults();
    config.autoStart = autoStart;
    config.target = std::move(target);
    return config;
}

int countOf(const std::string& log, const std::string& fragment)
{
    int count = 0;
    for (std::size_t at = log.find(fragment); at != std::string::npos; at = log.find(fragment, at + 1)) {
        ++count;
    }
    return count;
}

} // namespace

// What users did that went wrong before, replayed on the model and the window over a real
// controller with faked processes, discovery and clock.
class UserScenariosTest : public QObject {
    Q_OBJECT

private slots:
    // A check hangs on a silent discovery server, a start with a changed port waits behind
    // it (saving first), then the user quits: the quit's stop is the last thing the
    // controller does, no forwarder is started after it, and the quit does not wait for the
    // hung server.
    void quitDuringAHungCheckWithASaveThenStartPending()
    {
        ModelHarness harness;
        harness.writeConfig(savedConfig(false, BrevantCore::TargetEndpoint("10.0.0.7", 3260)));
        AppViewModel& model = harness.startAndWait();
        harness.resolver->hold();
        model.checkNow();
        QVERIFY(harness.resolver->waitForLookups(1));
        model.draft().setListenPortText(QStringLiteral("18090"));
        model.startService();
        QCOMPARE(model.settings().feedbackText(), QStringLiteral("检测到设置变更，正在先保存..."));

        model.quitApplication();
        harness.settle();
        // Ended while the server still holds its answer back.
        QCOMPARE(harness.terminateCalls, 1);
        QVERIFY(harness.launcher->commands.empty());
        // The pending save still went through; nothing looked the target up again.
        QCOMPARE(harness.readConfig().listenPort, 18090);
        QCOMPARE(harness.resolver->lookupCount(), 1);
        const std::string log = harness.readLog();
        const std::size_t stop = log.rfind("socat already stopped");
        QVERIFY2(stop != std::string::npos, log.c_str());
        QCOMPARE(log.find("Start", stop), std::string::npos);
        harness.resolver->release();
        harness.settle();
        QVERIFY(harness.launcher->commands.empty());
    }

    // Auto start on in the file, no autostart entry (a hand-written config, a new desktop):
    // after the target moved and the health check followed, a check without any edit saves
    // nothing, restarts nothing and leaves the saved preference alone.
    void checkWithoutEditsAfterTheTargetMovedSavesNothing()
    {
        ModelHarness harness;
        harness.writeConfig(savedConfig(true));
        AppViewModel& model = harness.startAndWait();
        QCOMPARE(model.state().status(), ServiceStatus::running);
        QVERIFY(!model.autoStart().isEnabled());
        QCOMPARE(model.autoStart().statusText(), QStringLiteral("已关闭，登录 Linux 后不会自动启动。"));

        harness.resolver->answer("10.0.0.9", 3261);
        QVERIFY(harness.scheduler->fire());
        harness.settle();
        QCOMPARE(harness.launcher->commands.size(), std::size_t(2));
        QCOMPARE(QString::fromStdString(model.state().currentTarget()->host()), QStringLiteral("10.0.0.9"));

        model.checkNow();
        harness.settle();
        QCOMPARE(harness.launcher->commands.size(), std::size_t(2));
        QCOMPARE(harness.launcher->processes.back()->terminateCalls, 0);
        QCOMPARE(model.state().status(), ServiceStatus::running);
        QCOMPARE(model.settings().feedbackText(), QStringLiteral("修改配置后请点击保存设置。"));
        const ForwarderConfig onDisk = harness.readConfig();
        QVERIFY(onDisk.autoStart);
        QCOMPARE(QString::fromStdString(onDisk.target->host()), QStringLiteral("10.0.0.9"));
        QCOMPARE(countOf(harness.readLog(), "Configuration saved"), 0);
    }

    // 恢复默认, then a health check: the fields keep the defaults the feedback talks about.
    void resetDefaultsSurviveTheNextHealthCheck()
    {
        ViewHarness harness;
        harness.models.writeConfig(savedConfig(false));
        harness.model().draft().setListenPortText(QStringLiteral("18095"));
        harness.model().draft().setCheckIntervalSeconds(90);
        harness.model().settings().save();
        harness.models.settle();
        harness.select(AppSection::settings);
        BrevantApp::SettingsPage* page = harness.view().settingsPage();
        QCOMPARE(page->form()->listenPortField()->text(), QStringLiteral("18095"));

        ViewHarness::button(page, QStringLiteral("恢复默认"))->click();
        QVERIFY(harness.models.scheduler->fire());
        harness.models.settle();
        QCOMPARE(page->form()->listenPortField()->text(), QStringLiteral("18082"));
        QCOMPARE(harness.model().draft().checkIntervalSeconds(),
                 ForwarderConfig::defaultCheckIntervalSeconds);
        QCOMPARE(page->feedback()->text(), QStringLiteral("已恢复默认值，点击保存设置后生效。"));
        QCOMPARE(harness.models.readConfig().listenPort, 18095);
    }

    // The operation's interim status shows from the click on, while the controller waits for
    // a slow discovery server, and the result replaces it.
    void interimStatusWhileTheLookupIsSlow_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<ServiceStatus>("interim");
        QTest::addColumn<ServiceStatus>("result");
        QTest::newRow("启动转发") << "start" << ServiceStatus::starting << ServiceStatus::running;
        QTest::newRow("重启") << "restart" << ServiceStatus::starting << ServiceStatus::running;
        QTest::newRow("立即检查") << "check" << ServiceStatus::checking << ServiceStatus::stopped;
    }
    void interimStatusWhileTheLookupIsSlow()
    {
        QFETCH(QString, action);
        QFETCH(ServiceStatus, interim);
        QFETCH(ServiceStatus, result);
        ViewHarness harness;
        harness.models.resolver->hold();
        if (action == "start") {
            harness.model().startService();
        } else if (action == "restart") {
            harness.model().restartService();
        } else {
            harness.model().checkNow();
        }
        QCOMPARE(harness.model().state().status(), interim);
        QCOMPARE(harness.labelText("summaryTitle"), BrevantApp::StatusPresentation::summaryTitle(interim));
        QVERIFY(harness.models.resolver->waitForLookups(1));
        QCoreApplication::processEvents();
        QCOMPARE(harness.labelText("summaryTitle"), BrevantApp::StatusPresentation::summaryTitle(interim));

        harness.models.resolver->release();
        harness.models.settle();
        QCOMPARE(harness.model().state().status(), result);
        QCOMPARE(harness.labelText("summaryTitle"), BrevantApp::StatusPresentation::summaryTitle(result));
    }

    void stopShowsStoppingUntilItsSnapshot()
    {
        ViewHarness harness;
        harness.bringInto(ServiceStatus::running);
        harness.model().stopService();
        QCOMPARE(harness.labelText("summaryTitle"),
                 BrevantApp::StatusPresentation::summaryTitle(ServiceStatus::stopping));
        harness.models.settle();
        QCOMPARE(harness.labelText("summaryTitle"),
                 BrevantApp::StatusPresentation::summaryTitle(ServiceStatus::stopped));
    }

    // The binary was replaced while running (a package upgrade): the entry names the new
    // file, never "… (deleted)".
    void autostartEntryAfterTheBinaryWasReplaced()
    {
        ModelHarness harness;
        const auto binary = harness.folder.path() / "bin" / "quorel";
        std::filesystem::create_directories(binary.parent_path());
        std::ofstream(binary) << "#!/bin/sh\n";
        const std::filesystem::path linkText = binary.string() + " (deleted)";
        QCOMPARE(BrevantApp::AppLocations::existingExecutable(linkText), binary);
        QCOMPARE(BrevantApp::AppLocations::existingExecutable(binary), binary);
        QVERIFY(
            BrevantApp::AppLocations::existingExecutable(harness.folder.path() / "gone (deleted)").empty());

        auto manager = std::make_shared<BrevantCore::LaunchAgentManager>(
            harness.autostartDirectory(), BrevantCore::LaunchAgentManager::defaultLabel,
            [linkText] { return BrevantApp::AppLocations::existingExecutable(linkText); });
        BrevantApp::AutoStartEntry entry(manager);
        QCOMPARE(entry.setEnabled(true), std::nullopt);
        QVERIFY(entry.isEnabled());
        QCOMPARE(BrevantCore::LaunchAgentManager::readExecutablePath(manager->entryPath()), binary);
    }
};

QUOREL_APP_TEST_MAIN(UserScenariosTest)
#include "UserScenariosTest.moc"
