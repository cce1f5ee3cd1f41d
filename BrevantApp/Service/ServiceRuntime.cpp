#include "BrevantApp/Service/ServiceRuntime.h"

#include "BrevantApp/Notify/ServiceNotifier.h"
#include "BrevantApp/Service/ClosableTargetResolver.h"
#include "BrevantApp/Service/ControllerQueue.h"
#include "BrevantApp/Service/ForwarderWatchdog.h"
#include "BrevantApp/Service/HealthMonitor.h"
#include "BrevantApp/Service/LogPreview.h"
#include "BrevantApp/Service/ServiceActions.h"
#include "BrevantApp/Service/ServiceChannel.h"
#include "BrevantApp/Service/ServiceState.h"
#include "BrevantApp/Service/UnixSignalWatcher.h"
#include "BrevantCore/Process/ConnectProbing.h"
#include "BrevantCore/Process/ListenerProbing.h"
#include "BrevantCore/Process/PidfdExitWatcher.h"
#include "BrevantCore/Service/ServiceController.h"

#include <QCoreApplication>
#include <csignal>
#include <exception>

namespace BrevantApp {

using BrevantCore::ServiceController;
using BrevantCore::ServiceSnapshot;
using BrevantCore::SocatRuntimeStatus;

// The last fresh look at the local port, for the address it was taken of.
struct ServiceRuntime::Probed {
    std::chrono::steady_clock::time_point at;
    std::string host;
    std::int64_t port = 0;
    std::optional<BrevantCore::ListenerProcess> listener;
    std::optional<std::int64_t> connections;
};

ServiceRuntime::ServiceRuntime(Parts parts, QObject* parent) : QObject(parent)
{
    std::function<void()> endLookups;
    if (parts.lookups) {
        // Quitting waits neither for a hung discovery server nor for a target that never answers.
        endLookups = [lookups = parts.lookups, probe = parts.targetProbe] {
            lookups->close();
            if (probe) {
                probe->close();
            }
        };
    }
    queue_ = std::make_unique<ControllerQueue>(std::move(parts.controller), std::move(endLookups));
    state_ = std::make_unique<ServiceState>(parts.socatExecutable, parts.bundledSocat);
    logs_ = std::make_unique<LogPreview>(*queue_);
    channel_ = std::make_unique<ServiceChannel>(*queue_, *state_, *logs_);
    monitor_ = std::make_unique<HealthMonitor>(*channel_, *state_, std::move(parts.healthMonitorScheduler));
    auto terminate = parts.terminateApplication ? std::move(parts.terminateApplication)
                                                : std::function<void()>([] { QCoreApplication::quit(); });
    fleet_ =
        std::make_unique<ForwarderFleet>(std::move(parts.additionalForwarders),
                                         queue_->controller()->persistence(), *logs_, parts.socatExecutable);
    // The first forwarder is stopped first, then the others side by side; then the end.
    auto stopOthers = [fleet = fleet_.get(), terminate = std::move(terminate)] { fleet->quit(terminate); };
    actions_ = std::make_unique<ServiceActions>(*channel_, *state_, *logs_, *monitor_, std::move(stopOthers));
    // Every saved configuration the first forwarder reports is the one the others follow.
    connect(channel_.get(), &ServiceChannel::snapshotApplied, fleet_.get(),
            [fleet = fleet_.get()](const ServiceSnapshot& snapshot, SnapshotOrigin) {
                fleet->follow(snapshot.config);
            });
    if (parts.watchSignals) {
        signalWatcher_ =
            std::make_unique<UnixSignalWatcher>(std::initializer_list<int>{SIGTERM, SIGINT, SIGHUP});
        connect(signalWatcher_.get(), &UnixSignalWatcher::signalReceived, actions_.get(),
                &ServiceActions::quit);
    }
    if (parts.desktopNotifier) {
        desktopNotifier_ = std::move(parts.desktopNotifier);
        serviceNotifier_ = std::make_unique<ServiceNotifier>(*desktopNotifier_);
        connect(channel_.get(), &ServiceChannel::snapshotApplied, this,
                [this](const ServiceSnapshot& snapshot, SnapshotOrigin origin) {
                    // Whether the window is open (and re-reads the port) never changes what is told.
                    if (origin == SnapshotOrigin::refresh) {
                        return;
                    }
                    serviceNotifier_->observe(snapshot, isCheck(origin) ? NotificationPolicy::Origin::check
                                                                        : NotificationPolicy::Origin::action);
                });
    }
    statusProbe_ = std::move(parts.statusProbe);
    logsDirectoryURL_ = QUrl::fromLocalFile(QString::fromStdString(parts.logsDirectory.string()));
    if (parts.forwarderExits) {
        forwarderExits_ = std::move(parts.forwarderExits);
        watchdog_ = std::make_unique<ForwarderWatchdog>(
            *channel_, [this] { return state_->savedConfig().checkIntervalSeconds; });
        forwarderExits_->setHandler(
            [watchdog = watchdog_.get()](std::int32_t pid) { watchdog->forwarderExited(pid); });
    }
}

ServiceRuntime::~ServiceRuntime()
{
    if (forwarderExits_) {
        // Waits for a report in progress; none reaches the watchdog after this.
        forwarderExits_->setHandler(nullptr);
    }
    monitor_->stop();
    fleet_.reset();
    // Operations already queued still run (a stop must not be lost); their results are
    // dropped, as nobody is left to show them.
    queue_->shutdown();
}

void ServiceRuntime::setNotificationActionHandler(DesktopNotifying::ActionHandler handler)
{
    if (desktopNotifier_) {
        desktopNotifier_->setActionHandler(std::move(handler));
    }
}

ServiceSnapshot ServiceRuntime::statusNow()
{
    ServiceSnapshot now = state_->snapshot();
    now.status = state_->status();
    if (!statusProbe_) {
        return now;
    }
    const std::string& host = now.config.listenHost;
    const std::int64_t port = now.config.listenPort;
    const auto clock = std::chrono::steady_clock::now();
    if (!lastProbe_ || clock - lastProbe_->at > statusProbeReuse || lastProbe_->host != host ||
        lastProbe_->port != port) {
        Probed probed{clock, host, port, std::nullopt, std::nullopt};
        try {
            probed.listener = statusProbe_->listener(host, port);
            if (probed.listener && probed.listener->isSocat()) {
                probed.connections =
                    statusProbe_->acceptedConnections(host, port, probed.listener->processIdentifier);
            }
        } catch (const std::exception&) {
            // The port cannot be looked at now: the last snapshot's word stands.
            return now;
        }
        lastProbe_ = std::make_unique<Probed>(std::move(probed));
    }
    const auto& listener = lastProbe_->listener;
    if (!listener) {
        now.processIdentifier.reset();
        now.connections.reset();
        now.socatRuntimeStatus = SocatRuntimeStatus::notListening();
        return now;
    }
    const std::int32_t pid = listener->processIdentifier;
    now.processIdentifier = pid > 0 ? std::optional<std::int32_t>(pid) : std::nullopt;
    now.connections = lastProbe_->connections;
    const bool tracked = now.socatRuntimeStatus.kind() == SocatRuntimeStatus::Case::trackedSocat &&
                         now.socatRuntimeStatus.pid() == pid;
    if (!tracked) {
        now.socatRuntimeStatus =
            listener->isSocat() ? SocatRuntimeStatus::externalSocat(pid)
                                : SocatRuntimeStatus::occupiedByUnknownProcess(listener->commandName, pid);
    }
    return now;
}

void ServiceRuntime::start()
{
    // The configuration first: the other forwarders start from it at once, without waiting
    // for the first one's auto start (and its lookup). Applied as a quiet re-read: the
    // start-up is told once, by its auto start.
    channel_->call(
        this, [](ServiceController& controller) { return controller.load(false); }, SnapshotOrigin::refresh,
        [this](const ServiceSnapshot&) {
            channel_->call(
                this, [](ServiceController& controller) { return controller.autoStartIfConfigured(); },
                SnapshotOrigin::startUp,
                [this](const ServiceSnapshot&) {
                    // The start-up is told once, by its load: this is only the port re-read.
                    channel_->call(
                        this, [](ServiceController& controller) { return controller.refreshRuntimeStatus(); },
                        SnapshotOrigin::refresh,
                        [this](const ServiceSnapshot&) {
                            emit startupFinished();
                            monitor_->start();
                        });
                });
        });
}

} // namespace BrevantApp
