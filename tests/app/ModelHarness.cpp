/*
 * Puts a real service runtime and the window's model on top of fakes and a temporary folder, and
 * gives tests ways to wait for them. start() hands the fakes to the runtime's builder, creates the
 * model on the result and begins loading; the waiting methods then spin the Qt event loop until a
 * callback or signal arrives. A wait that lasts over ten seconds aborts the run. The accessors,
 * showLog() and settle() need start() to have run, as the runtime and the model are null before
 * it.
 */
#include "ModelHarness.h"

#include "BrevantApp/Service/RuntimeBuilder.h"
#include "BrevantCore/Config/ConfigStore.h"
#include "BrevantCore/LaunchAgent/LaunchAgentManager.h"

#include "support/FileText.h"

#include <QStringList>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <sstream>

namespace BrevantAppTest {

using namespace BrevantCore;

namespace {

// Writes down the summary of every notification shown.
class RecordingNotifier : public BrevantApp::DesktopNotifying {
public:
    // The list is shared with the harness, so tests can read it while the runtime owns the
    // notifier.
    explicit RecordingNotifier(std::shared_ptr<QStringList> shown) : shown_(std::move(shown)) {}
    void show(const BrevantApp::DesktopNotification& notification) override
    {
        shown_->append(notification.summary);
    }
    // Closing takes nothing off the list: it is a record of what was shown, not of what is still
    // on screen.
    void close(BrevantApp::NotificationKind) override {}
    void setActionHandler(ActionHandler) override {}

private:
    std::shared_ptr<QStringList> shown_;
};

} // namespace

// A default answer, so that a start succeeds without any set-up. A test may give the resolver
// another one.
ModelHarness::ModelHarness()
{
    resolver->answer("10.0.0.5", 3260);
}

ModelHarness::~ModelHarness()
{
    // The model refers to the runtime, so it has to go first.
    model_.reset();
    service_.reset();
}

void ModelHarness::writeConfig(const ForwarderConfig& config)
{
    ConfigStore(configFile()).save(config);
}

// Gives an empty string when there is no log file yet.
std::string ModelHarness::readLog() const
{
    std::ifstream file(logFile());
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

ForwarderConfig ModelHarness::readConfig() const
{
    // A fresh store reads the file itself, so the result is what was saved and not what the model
    // holds in memory.
    return ConfigStore(configFile()).load();
}

BrevantApp::AppViewModel& ModelHarness::start()
{
    BrevantApp::AppLocations locations;
    locations.configFile = configFile();
    locations.logFile = logFile();
    locations.logsDirectory = logFile().parent_path();
    locations.autostartDirectory = autostartDirectory();
    locations.socatExecutable = socatPath();
    BrevantApp::RuntimeBuilder builder(locations);
    // The sleeper returns at once, so pauses in the controller cost the tests no time.
    builder.controller()
        .withTargetResolver(resolver)
        .withPortChecker(portChecker)
        .withProcessLauncher(launcher)
        .withListenerProbe(probe)
        .withProcessTerminator(terminator)
        .withSleeper([](std::chrono::milliseconds) {})
        .withExitWatcher(nullptr)
        .withTargetProbe(targetProbe);
    auto fakeScheduler = std::make_unique<FakeHealthMonitorScheduler>();
    // The plain pointer is taken before ownership moves into the builder; afterwards the
    // unique_ptr is empty.
    scheduler = fakeScheduler.get();
    builder.withHealthMonitorScheduler(std::move(fakeScheduler))
        .withTerminateApplication([this] { ++terminateCalls; })
        .withSignalWatch(false)
        .withBundledSocat({})
        .withDesktopNotifier(std::make_unique<RecordingNotifier>(notifications));
    service_ = builder.build();
    model_ = std::make_unique<BrevantApp::AppViewModel>(
        *service_,
        std::make_shared<LaunchAgentManager>(autostartDirectory(), LaunchAgentManager::defaultLabel,
                                             [this] { return folder.path() / "bin" / "quorel"; }));
    service_->start();
    return *model_;
}

void ModelHarness::showLog(const std::string& text)
{
    BrevantTest::writeFile(logFile(), text);
    bool done = false;
    // The callback writes to a local variable, so this must not return before it has run; on a
    // time-out qFatal ends the process instead.
    service_->logs().refresh([&done] { done = true; });
    if (!QTest::qWaitFor([&done] { return done; }, 10000)) {
        qFatal("the log preview was not refreshed");
    }
}

void ModelHarness::showPreview(const QString& preview)
{
    // The log has its oldest line first, the preview its newest. "b\na" is therefore written as
    // "a\nb\n". Empty lines are dropped, and an empty preview writes an empty log.
    QStringList lines = preview.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    std::reverse(lines.begin(), lines.end());
    showLog(lines.isEmpty() ? std::string()
                            : (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toStdString());
}

BrevantApp::AppViewModel& ModelHarness::startAndWait()
{
    start();
    bool finished = false;
    QObject::connect(service_.get(), &BrevantApp::ServiceRuntime::startupFinished,
                     [&finished] { finished = true; });
    if (!QTest::qWaitFor([&finished] { return finished; }, 10000)) {
        qFatal("the model's start-up did not finish");
    }
    return *model_;
}

// Six rounds cover a chain of up to six links; a longer one would need more.
void ModelHarness::settle()
{
    // Each round waits for one more link of the model's continuation chains (save, action,
    // log refresh): the queue runs in order, so a marker posted now completes after all
    // work queued before it.
    for (int round = 0; round < 6; ++round) {
        bool done = false;
        QObject context;
        service_->queue().readLogs(&context, [&done](const QString&) { done = true; });
        if (!QTest::qWaitFor([&done] { return done; }, 10000)) {
            qFatal("the controller queue did not drain");
        }
    }
}

} // namespace BrevantAppTest
