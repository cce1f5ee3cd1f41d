#pragma once

#include "BrevantApp/Notify/DesktopNotifying.h"
#include "BrevantApp/Notify/NotificationPolicy.h"

namespace BrevantApp {

// Tells the desktop what the notification policy decides, unless the saved configuration
// has notifications turned off. The policy keeps following the service while they are off,
// so turning them on in the middle of a failure does not announce it a second time.
class ServiceNotifier {
public:
    explicit ServiceNotifier(DesktopNotifying& notifier) : notifier_(notifier) {}

    void observe(const BrevantCore::ServiceSnapshot& snapshot, NotificationPolicy::Origin origin,
                 std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

private:
    DesktopNotifying& notifier_;
    NotificationPolicy policy_;
};

} // namespace BrevantApp
