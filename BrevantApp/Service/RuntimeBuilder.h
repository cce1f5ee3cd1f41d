#pragma once

#include "BrevantApp/Notify/DBusDesktopNotifier.h"
#include "BrevantApp/Service/AppLocations.h"
#include "BrevantApp/Service/HealthMonitorScheduler.h"
#include "BrevantCore/Service/ControllerBuilder.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace BrevantApp {

class DesktopNotifying;
class ServiceRuntime;

// Builds the forwarding service as the application runs it: the controller from its builder
// (every part real unless replaced through controller()), its lookups made closable for
// quitting, and around it the runtime with a precise health-monitor timer, the session's
// quit signals watched and desktop notifications on the session bus. The application, the
// app tests and the UI bench build the runtime here, each replacing only what it fakes.
class RuntimeBuilder {
public:
    explicit RuntimeBuilder(const AppLocations& locations);

    // The controller's parts, to replace before build().
    BrevantCore::ControllerBuilder& controller() { return controller_; }

    RuntimeBuilder& withHealthMonitorScheduler(std::unique_ptr<HealthMonitorScheduler> scheduler);
    // In place of the session bus's notification service.
    RuntimeBuilder& withDesktopNotifier(std::unique_ptr<DesktopNotifying> notifier);
    // The icon the session bus's notifications carry; none: the service shows its own.
    RuntimeBuilder& withNotificationIcon(NotificationIcon icon);
    // Ends the application once quitting has stopped the forwarder; default QCoreApplication::quit.
    RuntimeBuilder& withTerminateApplication(std::function<void()> terminate);
    // Whether SIGTERM, SIGINT and SIGHUP quit the service (default yes).
    RuntimeBuilder& withSignalWatch(bool watch);
    // Where the socat shipped with Quorel would be; default next to the running executable.
    RuntimeBuilder& withBundledSocat(std::filesystem::path bundled);
    // Who listens on the local port, asked on the UI thread when status is asked for (an
    // instance of its own); default none: status reports the last snapshot as it is.
    RuntimeBuilder& withStatusProbe(std::shared_ptr<BrevantCore::ListenerProbing> probe);

    // Once only: the parts move into the runtime.
    std::unique_ptr<ServiceRuntime> build();

private:
    AppLocations locations_;
    BrevantCore::ControllerBuilder controller_;
    std::unique_ptr<HealthMonitorScheduler> scheduler_;
    std::unique_ptr<DesktopNotifying> notifier_;
    NotificationIcon icon_;
    std::function<void()> terminate_;
    bool watchSignals_ = true;
    std::optional<std::filesystem::path> bundledSocat_;
    std::shared_ptr<BrevantCore::ListenerProbing> statusProbe_;
};

} // namespace BrevantApp
