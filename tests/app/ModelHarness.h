#pragma once

#include "FakeHealthMonitorScheduler.h"
#include "support/FakeConnectProbe.h"
#include "support/FakeListenerProbe.h"
#include "support/FakePortChecker.h"
#include "support/FakeProcessTerminator.h"
#include "support/FakeSocatProcessLauncher.h"
#include "support/FakeTargetResolver.h"
#include "support/TempDir.h"

#include "BrevantApp/AppViewModel.h"
#include "BrevantApp/Notify/DesktopNotifying.h"
#include "BrevantApp/Service/ClosableTargetResolver.h"
#include "BrevantApp/Service/ControllerQueue.h"
#include "BrevantApp/Service/HealthMonitor.h"
#include "BrevantApp/Service/LogPreview.h"
#include "BrevantApp/Service/ServiceActions.h"
#include "BrevantApp/Service/ServiceRuntime.h"
#include "BrevantApp/Service/ServiceState.h"
#include "BrevantApp/Settings/AutoStartEntry.h"
#include "BrevantApp/Settings/SettingsDraft.h"
#include "BrevantApp/Settings/SettingsEditor.h"
#include "BrevantCore/Models/ForwarderConfig.h"

#include <filesystem>
#include <memory>
#include <string>

namespace BrevantAppTest {

// The service runtime and the window's model on a real service controller, config store, log
// and autostart entry in a temporary folder, with the forwarder processes, the port, the
// discovery endpoint and the monitor clock faked. Both are created by start(), so a test can
// prepare files first.
class ModelHarness {
public:
    ModelHarness();
    ~ModelHarness();

    std::filesystem::path configFile() const { return folder.path() / "config" / "Brevant" / "config.json"; }
    std::filesystem::path logFile() const
    {
        return folder.path() / "state" / "Logs" / "Brevant" / "service.log";
    }
    std::filesystem::path autostartDirectory() const { return folder.path() / "config" / "autostart"; }
    std::filesystem::path socatPath() const { return folder.path() / "bin" / "socat"; }

    // Writes a config file for the model to load.
    void writeConfig(const BrevantCore::ForwarderConfig& config);
    std::string readLog() const;
    BrevantCore::ForwarderConfig readConfig() const;

    // Builds the runtime and the model and starts loading, without waiting.
    BrevantApp::AppViewModel& start();
    // Builds the model and waits until start-up has finished.
    BrevantApp::AppViewModel& startAndWait();
    // Waits until everything the model has queued so far, and what that queued in turn, is done.
    void settle();

    BrevantApp::AppViewModel& model() { return *model_; }
    BrevantApp::ServiceRuntime& service() { return *service_; }
    // Writes the service log as the controller would have, and refreshes the preview from it.
    void showLog(const std::string& text);
    // Writes the log whose preview is the given text (newest line first) and refreshes it.
    void showPreview(const QString& preview);

    BrevantTest::TempDir folder;
    std::shared_ptr<BrevantTest::FakeTargetResolver> resolver =
        std::make_shared<BrevantTest::FakeTargetResolver>();
    std::shared_ptr<BrevantTest::FakePortChecker> portChecker =
        std::make_shared<BrevantTest::FakePortChecker>();
    std::shared_ptr<BrevantTest::FakeListenerProbe> probe =
        std::make_shared<BrevantTest::FakeListenerProbe>();
    std::shared_ptr<BrevantTest::FakeSocatProcessLauncher> launcher =
        std::make_shared<BrevantTest::FakeSocatProcessLauncher>();
    std::shared_ptr<BrevantTest::FakeProcessTerminator> terminator =
        std::make_shared<BrevantTest::FakeProcessTerminator>();
    std::shared_ptr<BrevantTest::FakeConnectProbe> targetProbe =
        std::make_shared<BrevantTest::FakeConnectProbe>();
    // Owned by the runtime once it exists.
    FakeHealthMonitorScheduler* scheduler = nullptr;
    // What the runtime put on the desktop, in order (the summaries of shown notifications).
    std::shared_ptr<QStringList> notifications = std::make_shared<QStringList>();
    int terminateCalls = 0;

private:
    std::unique_ptr<BrevantApp::ServiceRuntime> service_;
    std::unique_ptr<BrevantApp::AppViewModel> model_;
};

} // namespace BrevantAppTest
