#include "BrevantApp/Service/RuntimeBuilder.h"

#include "BrevantApp/Service/ClosableTargetResolver.h"
#include "BrevantApp/Service/ServiceRuntime.h"

#include <utility>

namespace BrevantApp {

RuntimeBuilder::RuntimeBuilder(const AppLocations& locations)
    : locations_(locations),
      controller_(BrevantCore::ControllerBuilder::Files{locations.configFile, locations.logFile,
                                                        locations.socatExecutable, locations.lsofExecutable})
{
}

RuntimeBuilder& RuntimeBuilder::withHealthMonitorScheduler(std::unique_ptr<HealthMonitorScheduler> scheduler)
{
    scheduler_ = std::move(scheduler);
    return *this;
}

RuntimeBuilder& RuntimeBuilder::withDesktopNotifier(std::unique_ptr<DesktopNotifying> notifier)
{
    notifier_ = std::move(notifier);
    return *this;
}

RuntimeBuilder& RuntimeBuilder::withNotificationIcon(NotificationIcon icon)
{
    icon_ = std::move(icon);
    return *this;
}

RuntimeBuilder& RuntimeBuilder::withTerminateApplication(std::function<void()> terminate)
{
    terminate_ = std::move(terminate);
    return *this;
}

RuntimeBuilder& RuntimeBuilder::withSignalWatch(bool watch)
{
    watchSignals_ = watch;
    return *this;
}

RuntimeBuilder& RuntimeBuilder::withBundledSocat(std::filesystem::path bundled)
{
    bundledSocat_ = std::move(bundled);
    return *this;
}

RuntimeBuilder& RuntimeBuilder::withStatusProbe(std::shared_ptr<BrevantCore::ListenerProbing> probe)
{
    statusProbe_ = std::move(probe);
    return *this;
}

std::unique_ptr<ServiceRuntime> RuntimeBuilder::build()
{
    // Quitting closes the lookups, so that it never waits for a hung discovery server.
    auto lookups = std::make_shared<ClosableTargetResolver>(controller_.targetResolver());
    controller_.withTargetResolver(lookups);

    ServiceRuntime::Parts parts;
    parts.controller = controller_.controller();
    parts.lookups = std::move(lookups);
    parts.targetProbe = controller_.targetProbe();
    parts.healthMonitorScheduler = std::move(scheduler_);
    parts.socatExecutable = controller_.files().socatExecutable;
    parts.bundledSocat = bundledSocat_.value_or(AppLocations::SocatCandidates::standard().bundled);
    parts.logsDirectory = locations_.logsDirectory;
    parts.terminateApplication = std::move(terminate_);
    parts.watchSignals = watchSignals_;
    parts.forwarderExits = controller_.exitWatcher();
    // The user's session bus; without one (or without a notification service on it) the
    // notifier stays quiet and everything else runs as before.
    parts.desktopNotifier = notifier_
                                ? std::move(notifier_)
                                : std::make_unique<DBusDesktopNotifier>(QDBusConnection::sessionBus(), icon_);
    parts.statusProbe = std::move(statusProbe_);
    // Each further forwarder gets parts of its own (resolver, forwarder manager, target probe,
    // exit watch, notifier), so none waits for another's discovery server or shares another's
    // socat; the log is the one.
    parts.additionalForwarders = [files = controller_.files(), log = controller_.logManager(),
                                  icon = icon_](const BrevantCore::ForwarderKey& key,
                                                std::shared_ptr<BrevantCore::ConfigPersistence> persistence) {
        BrevantCore::ControllerBuilder member(files);
        member.withLogManager(log).withForwarder(std::move(persistence), key);
        ForwarderFleet::MemberParts own;
        own.lookups = std::make_shared<ClosableTargetResolver>(member.targetResolver());
        member.withTargetResolver(own.lookups);
        own.targetProbe = member.targetProbe();
        own.forwarderExits = member.exitWatcher();
        own.controller = member.controller();
        own.desktopNotifier = std::make_unique<DBusDesktopNotifier>(QDBusConnection::sessionBus(), icon);
        return own;
    };
    return std::make_unique<ServiceRuntime>(std::move(parts));
}

} // namespace BrevantApp
