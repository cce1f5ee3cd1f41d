#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

namespace BrevantCore {
class ServiceManagerNotifier;
struct ServiceSnapshot;
enum class ServiceStatus;
} // namespace BrevantCore

namespace BrevantApp {

class ServiceRuntime;

// Keeps the service manager that runs `quorel --headless` (a systemd user unit of
// Type=notify) told how the service is: READY=1 once the start-up has loaded the
// configuration and its first start has ended, STATUS= with the forwarding state in one
// line whenever it changes, WATCHDOG=1 at half the manager's pace for as long as the
// workers of all forwarders make progress, and STOPPING=1 when quitting begins. A worker held
// in one operation longer than any operation may take stops the pings, so the manager
// restarts a service whose work has stopped rather than one that is merely busy.
// UI thread only.
class ServiceManagerReporter : public QObject {
    Q_OBJECT

public:
    // How long one controller operation may run before the worker counts as stuck: well
    // above the longest bounded one (a lookup, a socat start and a target probe).
    static constexpr std::chrono::seconds defaultStallBound{45};

    // watchdogInterval: the manager's WATCHDOG_USEC; nothing: no pings.
    ServiceManagerReporter(ServiceRuntime& runtime,
                           std::unique_ptr<BrevantCore::ServiceManagerNotifier> notifier,
                           std::optional<std::chrono::microseconds> watchdogInterval,
                           std::chrono::milliseconds stallBound = defaultStallBound,
                           QObject* parent = nullptr);
    ~ServiceManagerReporter() override;

    // The reporter NOTIFY_SOCKET asks for, or null when no service manager listens.
    // QUOREL_WATCHDOG_STALL_SECONDS overrides the stall bound (whole seconds, at least 1).
    static std::unique_ptr<ServiceManagerReporter> fromEnvironment(ServiceRuntime& runtime);

    // "Forwarding 127.0.0.1:18082 -> 10.0.0.5:3260", "Stopped", "Failed: <cause>", ...
    static QString statusLine(BrevantCore::ServiceStatus status,
                              const BrevantCore::ServiceSnapshot& snapshot);

private:
    void sendStatus(const char* before = nullptr);
    void pingWatchdog();

    ServiceRuntime& runtime_;
    std::unique_ptr<BrevantCore::ServiceManagerNotifier> notifier_;
    std::chrono::milliseconds stallBound_;
    QTimer watchdogTimer_;
    QString lastStatus_;
    bool stopping_ = false;
};

} // namespace BrevantApp
