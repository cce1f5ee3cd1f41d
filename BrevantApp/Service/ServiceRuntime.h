#pragma once

#include "BrevantApp/Notify/DesktopNotifying.h"
#include "BrevantApp/Service/ForwarderFleet.h"
#include "BrevantApp/Service/HealthMonitorScheduler.h"
#include "BrevantCore/Service/ServiceSnapshot.h"

#include <QObject>
#include <QUrl>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

namespace BrevantCore {
class ConnectProbing;
class ListenerProbing;
class PidfdExitWatcher;
class ServiceController;
struct ServiceSnapshot;
} // namespace BrevantCore

namespace BrevantApp {

class ClosableTargetResolver;
class ServiceNotifier;
class ControllerQueue;
class ForwarderWatchdog;
class HealthMonitor;
class LogPreview;
class ServiceActions;
class ServiceChannel;
class ServiceState;
class UnixSignalWatcher;

// The forwarding service as the application runs it, with or without any window: the
// controller behind its queue, the service state, the log preview, the health monitor and
// the actions. SIGTERM, SIGINT and SIGHUP quit through the actions, so the forwarder is
// stopped before the process ends. UI thread only.
class ServiceRuntime : public QObject {
    Q_OBJECT

public:
    // What the runtime is built from (RuntimeBuilder builds them).
    struct Parts {
        std::shared_ptr<BrevantCore::ServiceController> controller;
        // The resolver the controller was built with; closed when quitting begins.
        std::shared_ptr<ClosableTargetResolver> lookups;
        // The probe the controller reaches the target with; closed with the lookups.
        std::shared_ptr<BrevantCore::ConnectProbing> targetProbe;
        // Null: a precise single-shot QTimer.
        std::unique_ptr<HealthMonitorScheduler> healthMonitorScheduler;
        // The forwarder executable the controller runs, shown on the status page.
        std::filesystem::path socatExecutable;
        // Where the socat shipped with Quorel would be; empty: none is shipped.
        std::filesystem::path bundledSocat;
        // The folder that holds the service log.
        std::filesystem::path logsDirectory;
        // Ends the application once quitting has stopped the forwarder; null: QCoreApplication::quit.
        std::function<void()> terminateApplication;
        // Whether the session's quit signals are watched (the application: yes; tests: no).
        bool watchSignals = false;
        // The exit watch the controller's forwarder manager was built with; its reports bring
        // a forwarder that ended on its own back at once. Null: only health checks do.
        std::shared_ptr<BrevantCore::PidfdExitWatcher> forwarderExits;
        // Where failures, recoveries and target moves are told on the desktop; null: nowhere.
        std::unique_ptr<DesktopNotifying> desktopNotifier;
        // Who listens on the local port, asked on the UI thread for statusNow() (an instance
        // of its own, not the controller's); null: statusNow() reports the last snapshot.
        std::shared_ptr<BrevantCore::ListenerProbing> statusProbe;
        // Builds the parts of each additional forwarder; null: the first forwarder alone runs.
        ForwarderFleet::Factory additionalForwarders;
    };

    explicit ServiceRuntime(Parts parts, QObject* parent = nullptr);
    // Stops the health monitor and lets the controller finish what it has queued.
    ~ServiceRuntime() override;

    // The start-up sequence: load the configuration (starting forwarding when it says so),
    // re-read who listens, fill the log preview, then start the health monitor.
    void start();

    // The service as of now, without waiting for the controller: the last snapshot with the
    // status shown (an operation in flight shows its interim status) and who listens on the
    // local port and how many connections it holds, probed afresh. A probe at most
    // statusProbeReuse old is fresh enough: a burst of status requests probes once.
    BrevantCore::ServiceSnapshot statusNow();
    static constexpr std::chrono::milliseconds statusProbeReuse{100};

    ControllerQueue& queue() { return *queue_; }
    ServiceChannel& channel() { return *channel_; }
    ServiceState& state() { return *state_; }
    LogPreview& logs() { return *logs_; }
    HealthMonitor& monitor() { return *monitor_; }
    ServiceActions& actions() { return *actions_; }
    // The forwarders beyond the first.
    ForwarderFleet& fleet() { return *fleet_; }
    const QUrl& logsDirectoryURL() const { return logsDirectoryURL_; }
    // Lets the desktop notifications offer their actions and hands a chosen one over; a
    // runtime without a notifier ignores it.
    void setNotificationActionHandler(DesktopNotifying::ActionHandler handler);

signals:
    // The start-up sequence has applied its last snapshot and filled the log preview.
    void startupFinished();

private:
    std::unique_ptr<ControllerQueue> queue_;
    std::unique_ptr<ServiceState> state_;
    std::unique_ptr<LogPreview> logs_;
    std::unique_ptr<ServiceChannel> channel_;
    std::unique_ptr<HealthMonitor> monitor_;
    std::unique_ptr<ServiceActions> actions_;
    std::unique_ptr<ForwarderFleet> fleet_;
    std::unique_ptr<UnixSignalWatcher> signalWatcher_;
    std::shared_ptr<BrevantCore::PidfdExitWatcher> forwarderExits_;
    std::unique_ptr<ForwarderWatchdog> watchdog_;
    std::unique_ptr<DesktopNotifying> desktopNotifier_;
    std::unique_ptr<ServiceNotifier> serviceNotifier_;
    std::shared_ptr<BrevantCore::ListenerProbing> statusProbe_;
    struct Probed;
    std::unique_ptr<Probed> lastProbe_;
    QUrl logsDirectoryURL_;
};

} // namespace BrevantApp
