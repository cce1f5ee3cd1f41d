#include "BrevantApp/AppComposition.h"

#include "BrevantApp/Icons/AppIconImage.h"
#include "BrevantApp/Notify/DBusDesktopNotifier.h"
#include "BrevantApp/Service/ClosableTargetResolver.h"
#include "BrevantApp/Service/ServiceRuntime.h"
#include "BrevantCore/Config/ConfigStore.h"
#include "BrevantCore/LaunchAgent/LaunchAgentManager.h"
#include "BrevantCore/Logging/LogManager.h"
#include "BrevantCore/Networking/TargetResolver.h"
#include "BrevantCore/Process/KernelListenerProbe.h"
#include "BrevantCore/Process/LsofListenerProbe.h"
#include "BrevantCore/Process/NetworkPortChecker.h"
#include "BrevantCore/Process/PidfdExitWatcher.h"
#include "BrevantCore/Process/PosixProcessTerminator.h"
#include "BrevantCore/Process/PosixSocatProcessLauncher.h"
#include "BrevantCore/Process/SocatManager.h"
#include "BrevantCore/Process/TcpConnectProbe.h"
#include "BrevantCore/Service/ServiceController.h"

#include <chrono>

namespace BrevantApp {

using namespace BrevantCore;

std::unique_ptr<ServiceRuntime> AppComposition::makeService(const AppLocations& locations,
                                                            std::shared_ptr<LogLineMirror> logMirror)
{
    auto configStore = std::make_shared<ConfigStore>(locations.configFile);
    auto logManager = std::make_shared<LogManager>(locations.logFile, std::make_shared<LocalTimeZone>(),
                                                   std::move(logMirror));
    auto lookups = std::make_shared<ClosableTargetResolver>(std::make_shared<TargetResolver>());
    // What socat itself says (a failed bind, a refused target) goes into the service log.
    auto forwarderMessages = [logManager](const std::string& message) {
        logManager->append(message, std::chrono::system_clock::now());
    };
    // Our forwarder's own end is noticed at once, not at the next health check.
    auto forwarderExits = std::make_shared<PidfdExitWatcher>();
    auto socatManager = std::make_shared<SocatManager>(
        locations.socatExecutable, std::make_shared<NetworkPortChecker>(),
        std::make_shared<PosixSocatProcessLauncher>(forwarderMessages), listenerProbe(locations),
        std::make_shared<PosixProcessTerminator>(), SocatManager::defaultSleeper(), nullptr, forwarderExits);
    // The target itself is asked too: a listening socat forwards nothing to a dead target.
    auto targetProbe = std::make_shared<TcpConnectProbe>();
    ServiceRuntime::Parts parts;
    parts.controller = std::make_shared<ServiceController>(std::move(configStore), std::move(logManager),
                                                           lookups, std::move(socatManager), targetProbe);
    parts.lookups = std::move(lookups);
    parts.targetProbe = std::move(targetProbe);
    parts.socatExecutable = locations.socatExecutable;
    parts.bundledSocat = AppLocations::SocatCandidates::standard().bundled;
    parts.logsDirectory = locations.logsDirectory;
    parts.watchSignals = true;
    parts.forwarderExits = std::move(forwarderExits);
    // The user's session bus; without one (or without a notification service on it) the
    // notifier stays quiet and everything else runs as before.
    parts.desktopNotifier =
        std::make_unique<DBusDesktopNotifier>(QDBusConnection::sessionBus(), notificationIcon());
    return std::make_unique<ServiceRuntime>(std::move(parts));
}

NotificationIcon AppComposition::notificationIcon()
{
    const QImage image =
        AppIconImage::render(notificationIconPixels).convertToFormat(QImage::Format_RGBA8888);
    NotificationIcon icon;
    icon.width = image.width();
    icon.height = image.height();
    icon.rowStride = static_cast<int>(image.bytesPerLine());
    icon.rgba = QByteArray(reinterpret_cast<const char*>(image.constBits()),
                           static_cast<qsizetype>(image.sizeInBytes()));
    return icon;
}

std::shared_ptr<ListenerProbing> AppComposition::listenerProbe(const AppLocations& locations)
{
    // The kernel's socket table answers in well under a millisecond where lsof takes tens;
    // lsof is asked only where the kernel cannot be (no sock_diag in this kernel or sandbox).
    return std::make_shared<KernelListenerProbe>(
        std::make_shared<LsofListenerProbe>(locations.lsofExecutable));
}

std::shared_ptr<LaunchAgentManager> AppComposition::makeLaunchAgentManager(const AppLocations& locations)
{
    return std::make_shared<LaunchAgentManager>(locations.autostartDirectory,
                                                LaunchAgentManager::defaultLabel,
                                                [] { return AppLocations::runningExecutable(); });
}

} // namespace BrevantApp
