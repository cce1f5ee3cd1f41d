#pragma once

#include "FakeHealthMonitorScheduler.h"
#include "support/FakeListenerProbe.h"
#include "support/FakePortChecker.h"
#include "support/FakeProcessTerminator.h"
#include "support/FakeSocatProcessLauncher.h"
#include "support/FakeTargetResolver.h"
#include "support/TempDir.h"

#include "BrevantApp/AppViewModel.h"
#include "BrevantCore/Models/ForwarderConfig.h"

#include <filesystem>
#include <memory>
#include <string>

namespace BrevantAppTest {

// A model on a real service controller, config store, log and autostart entry in a
// temporary folder, with the forwarder processes, the port, the discovery endpoint and the
// monitor clock faked. The model is created by start(), so a test can prepare files first.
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

    // Builds the model (which starts loading) without waiting.
    BrevantApp::AppViewModel& start();
    // Builds the model and waits until start-up has finished.
    BrevantApp::AppViewModel& startAndWait();
    // Waits until everything the model has queued so far, and what that queued in turn, is done.
    void settle();

    BrevantApp::AppViewModel& model() { return *model_; }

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
    // Owned by the model once it exists.
    FakeHealthMonitorScheduler* scheduler = nullptr;
    int terminateCalls = 0;

private:
    std::unique_ptr<BrevantApp::AppViewModel> model_;
};

} // namespace BrevantAppTest
