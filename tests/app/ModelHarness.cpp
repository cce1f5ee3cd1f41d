#include "ModelHarness.h"

#include "BrevantCore/Config/ConfigStore.h"
#include "BrevantCore/LaunchAgent/LaunchAgentManager.h"
#include "BrevantCore/Logging/LogManager.h"
#include "BrevantCore/Process/SocatManager.h"
#include "BrevantCore/Service/ServiceController.h"

#include <QTest>
#include <fstream>
#include <sstream>

namespace BrevantAppTest {

using namespace BrevantCore;

ModelHarness::ModelHarness()
{
    resolver->answer("10.0.0.5", 3260);
}

ModelHarness::~ModelHarness()
{
    model_.reset();
}

void ModelHarness::writeConfig(const ForwarderConfig& config)
{
    ConfigStore(configFile()).save(config);
}

std::string ModelHarness::readLog() const
{
    std::ifstream file(logFile());
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

ForwarderConfig ModelHarness::readConfig() const
{
    return ConfigStore(configFile()).load();
}

BrevantApp::AppViewModel& ModelHarness::start()
{
    auto socatManager = std::make_shared<SocatManager>(socatPath(), portChecker, launcher, probe, terminator,
                                                       [](std::chrono::milliseconds) {});
    BrevantApp::AppViewModel::Dependencies dependencies;
    dependencies.controller =
        std::make_shared<ServiceController>(std::make_shared<ConfigStore>(configFile()),
                                            std::make_shared<LogManager>(logFile()), resolver, socatManager);
    dependencies.launchAgentManager =
        std::make_shared<LaunchAgentManager>(autostartDirectory(), LaunchAgentManager::defaultLabel,
                                             [this] { return folder.path() / "bin" / "quorel"; });
    auto fakeScheduler = std::make_unique<FakeHealthMonitorScheduler>();
    scheduler = fakeScheduler.get();
    dependencies.healthMonitorScheduler = std::move(fakeScheduler);
    dependencies.socatExecutable = socatPath();
    dependencies.logsDirectory = logFile().parent_path();
    dependencies.terminateApplication = [this] { ++terminateCalls; };
    model_ = std::make_unique<BrevantApp::AppViewModel>(std::move(dependencies));
    return *model_;
}

BrevantApp::AppViewModel& ModelHarness::startAndWait()
{
    start();
    bool finished = false;
    QObject::connect(model_.get(), &BrevantApp::AppViewModel::startupFinished,
                     [&finished] { finished = true; });
    if (!QTest::qWaitFor([&finished] { return finished; }, 10000)) {
        qFatal("the model's start-up did not finish");
    }
    return *model_;
}

void ModelHarness::settle()
{
    // Each round waits for one more link of the model's continuation chains (save, action,
    // log refresh): the queue runs in order, so a marker posted now completes after all
    // work queued before it.
    for (int round = 0; round < 6; ++round) {
        bool done = false;
        QObject context;
        model_->controllerQueue().readLogs(&context, [&done](const QString&) { done = true; });
        if (!QTest::qWaitFor([&done] { return done; }, 10000)) {
            qFatal("the controller queue did not drain");
        }
    }
}

} // namespace BrevantAppTest
