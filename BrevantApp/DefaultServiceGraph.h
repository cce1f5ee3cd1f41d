#pragma once

#include "BrevantApp/AppLocations.h"

#include <memory>

namespace BrevantCore {
class LaunchAgentManager;
class ListenerProbing;
class ServiceController;
} // namespace BrevantCore

namespace BrevantApp {

// Builds the real objects below the model, once, at the given locations: the service
// controller with its config store, log, target resolver and forwarder manager (real
// socket probe, posix_spawn launcher, kill terminator, the kernel-table listener probe with
// lsof behind it), and the autostart entry.
class DefaultServiceGraph {
public:
    static std::shared_ptr<BrevantCore::ServiceController> makeController(const AppLocations& locations);
    // The entry starts the executable that is running now.
    static std::shared_ptr<BrevantCore::LaunchAgentManager>
    makeLaunchAgentManager(const AppLocations& locations);

private:
    static std::shared_ptr<BrevantCore::ListenerProbing> listenerProbe(const AppLocations& locations);
};

} // namespace BrevantApp
