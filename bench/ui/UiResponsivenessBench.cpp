// The longest time the UI thread is held while the model starts, stops and checks the
// service on the real controller, with a discovery endpoint that hangs and one that answers.
// The main window is shown (offscreen), so that redrawing on every snapshot is included.

#include "bench/support/BenchOptions.h"
#include "bench/support/PortWaiter.h"
#include "bench/support/ResultRow.h"
#include "bench/support/Samples.h"
#include "bench/ui/GapProbe.h"

#include "BrevantApp/AppComposition.h"
#include "BrevantApp/AppViewModel.h"
#include "BrevantApp/Service/AppLocations.h"
#include "BrevantApp/Service/ControllerQueue.h"
#include "BrevantApp/Service/HealthMonitor.h"
#include "BrevantApp/Service/ServiceRuntime.h"
#include "BrevantApp/Service/ServiceState.h"
#include "BrevantApp/Views/MainWindowView.h"
#include "BrevantCore/Config/ConfigStore.h"
#include "BrevantCore/Models/ForwarderConfig.h"
#include "BrevantCore/Service/ServiceController.h"
#include "support/LoopbackAddress.h"
#include "support/LoopbackHttpServer.h"
#include "support/TcpEchoServer.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>
#include <vector>

using namespace BrevantBench;
using BrevantApp::AppViewModel;
using BrevantCore::ServiceStatus;

namespace {

// Runs the event loop until done() holds or the time is up.
bool spin(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return done();
}

void idle(int ms)
{
    spin([] { return false; }, ms);
}

struct Phase {
    std::string name;
    Samples gaps;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const auto options = BenchOptions::parse(argc, argv);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);

    BrevantTest::TempDir home;
    BrevantTest::TcpEchoServer target;
    BrevantTest::LoopbackHttpServer discovery(BrevantTest::LoopbackHttpServer::Reply::silence());
    const auto listenPort = BrevantTest::LoopbackAddress::unusedPort();

    BrevantApp::AppLocations locations;
    locations.configFile = home / "config" / "Brevant" / "config.json";
    locations.logsDirectory = home / "state" / "Logs" / "Brevant";
    locations.logFile = locations.logsDirectory / "service.log";
    locations.autostartDirectory = home / "config" / "autostart";
    locations.lsofExecutable = BrevantApp::AppLocations::resolveLsof();
    locations.socatExecutable = BrevantApp::AppLocations::resolveSocatURL();
    BrevantCore::ConfigStore(locations.configFile)
        .save(BrevantCore::ForwarderConfig(BrevantCore::ForwarderConfig::defaultListenHost, listenPort,
                                           *BrevantCore::Url::parse(discovery.url("/dynamic-port")), 5,
                                           BrevantCore::ForwarderConfig::defaultFailureThreshold, false,
                                           BrevantCore::ForwarderConfig::defaultLogRetentionDays,
                                           std::nullopt, {}));

    GapProbe probe;
    std::vector<Phase> phases;
    auto endPhase = [&](const std::string& name) {
        phases.push_back({name, probe.gaps()});
        probe.reset();
    };

    idle(options.quick ? 1000 : 2000);
    endPhase("floor: idle event loop");

    probe.reset();
    auto service = BrevantApp::AppComposition::makeService(locations);
    auto model = std::make_unique<AppViewModel>(
        *service, BrevantApp::AppComposition::makeLaunchAgentManager(locations));
    bool started = false;
    QObject::connect(service.get(), &BrevantApp::ServiceRuntime::startupFinished,
                     [&started] { started = true; });
    BrevantApp::MainWindowView window(*model);
    window.show();
    service->start();
    idle(50);
    // Building the widgets and the first paint happen once, before any service work.
    endPhase("one-off: build model and window, first paint");
    spin([&] { return started; }, 10000);
    idle(200);
    endPhase("start-up load (config, probe, log preview)");

    // The lookup hangs: start, check and stop queue up behind it on the controller's thread
    // while the UI goes on; then the lookup is cancelled as quitting would, and the endpoint
    // answers from then on.
    model->startService();
    idle(100);
    model->checkNow();
    model->stopService();
    idle(options.quick ? 1500 : 3000);
    discovery.redirectTo(target.host(), target.port());
    service->queue().controller()->cancelCurrentLookup();
    spin(
        [&] {
            return model->state().status() == ServiceStatus::stopped &&
                   model->state().currentTarget().has_value();
        },
        10000);
    idle(300);
    endPhase("start, check, stop with a hung lookup");

    model->startService();
    spin([&] { return model->state().status() == ServiceStatus::running; }, 10000);
    PortWaiter::waitUntilAccepting("127.0.0.1", listenPort, std::chrono::seconds(5));
    model->checkNow();
    idle(500);
    bool checked = false;
    QObject::connect(&model->monitor(), &BrevantApp::HealthMonitor::passFinished,
                     [&checked] { checked = true; });
    spin([&] { return checked; }, 8000);
    // What the 2 s connections refresh costs the UI thread: one applied snapshot whose count
    // changed, the redraw of the tile, tray line and tool tip and the paint that follows.
    // Most refreshes find the same count: nothing shown changes and nothing is redrawn.
    Samples refreshMs;
    Samples unchangedMs;
    for (int i = 0; i < (options.quick ? 40 : 100); ++i) {
        auto snapshot = model->state().snapshot();
        snapshot.connections = i % 2 == 0 ? 2 : 0;
        for (auto* into : {&refreshMs, &unchangedMs}) {
            QElapsedTimer clock;
            clock.start();
            model->state().apply(snapshot);
            QCoreApplication::processEvents();
            into->add(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        }
    }
    model->stopService();
    spin([&] { return model->state().status() == ServiceStatus::stopped; }, 10000);
    idle(300);
    endPhase("start, check, health check, stop, answering lookup");

    window.close();
    model.reset();
    service.reset();

    const std::string section = "6 UI thread";
    const double floorMax = phases.front().gaps.max();
    for (const auto& phase : phases) {
        ResultRow row;
        row.section = section;
        row.figure = phase.name + ": longest gap";
        row.unit = "ms";
        row.median = phase.gaps.max();
        row.p90 = phase.gaps.percentile(99.9);
        int over = 0;
        for (const double gap : phase.gaps.values()) {
            over += gap > 16 ? 1 : 0;
        }
        row.note = "p90 column holds p99.9; " + std::to_string(phase.gaps.size()) + " ticks, " +
                   std::to_string(over) + " over 16 ms";
        if (&phase != &phases.front() && phase.name.rfind("one-off", 0) != 0) {
            row.ratio = row.median / floorMax;
            row.goal = "<= 16 ms";
            row.met = row.median <= 16 ? "yes" : "no";
        }
        row.print();
    }
    auto refresh =
        ResultRow::fromSamples(section, "connections refresh: UI time per applied snapshot", "ms", refreshMs);
    refresh.goal = "<= 1 ms";
    refresh.met = refresh.median <= 1 ? "yes" : "no";
    refresh.note = std::to_string(refreshMs.size()) + " snapshots with a changed count, paint included";
    refresh.print();
    auto unchanged =
        ResultRow::fromSamples(section, "connections refresh: UI time, count unchanged", "ms", unchangedMs);
    unchanged.goal = "<= 1 ms";
    unchanged.met = unchanged.median <= 1 ? "yes" : "no";
    unchanged.note = std::to_string(unchangedMs.size()) + " snapshots equal to the one shown";
    unchanged.print();
    std::fprintf(stderr, "ui: done\n");
    return 0;
}
