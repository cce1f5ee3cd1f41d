#pragma once

#include "BrevantApp/Notify/DBusDesktopNotifier.h"
#include "BrevantApp/Service/AppLocations.h"

#include <memory>

namespace BrevantCore {
class LaunchAgentManager;
class LogLineMirror;
} // namespace BrevantCore

namespace BrevantApp {

class ServiceRuntime;

// The application's object graph from the real parts, once, at the user's locations. The
// service part stands on its own (it runs without any window; RuntimeBuilder and the core's
// ControllerBuilder hold how it is put together); the window and the tray are built on top
// of it by BrevantApplication.
class AppComposition {
public:
    // The controller with its config store, log, target resolver (closable for quitting) and
    // forwarder manager (real socket probe, posix_spawn launcher, kill terminator, the
    // kernel-table listener probe with lsof behind it), behind its queue, with the state,
    // the health monitor and the actions; the session's quit signals are watched. Nothing
    // runs until start(). logMirror: where service log lines go as well (the journal); null:
    // only the log file.
    static std::unique_ptr<ServiceRuntime>
    makeService(const AppLocations& locations,
                std::shared_ptr<BrevantCore::LogLineMirror> logMirror = nullptr);
    // The login entry, which starts the executable that is running now.
    static std::shared_ptr<BrevantCore::LaunchAgentManager>
    makeLaunchAgentManager(const AppLocations& locations);
    // The application's icon as desktop notifications carry it, 64 pixels square.
    static NotificationIcon notificationIcon();
    static constexpr int notificationIconPixels = 64;
};

} // namespace BrevantApp
