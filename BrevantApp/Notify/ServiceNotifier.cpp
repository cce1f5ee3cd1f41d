/*
 * Passes each snapshot through the policy and then carries its decision to the desktop notifier.
 */
#include "BrevantApp/Notify/ServiceNotifier.h"

namespace BrevantApp {

void ServiceNotifier::observe(const BrevantCore::ServiceSnapshot& snapshot, NotificationPolicy::Origin origin,
                              std::chrono::system_clock::time_point now)
{
    const auto decision = policy_.observe(snapshot, origin, now);
    if (!snapshot.config.desktopNotifications) {
        return;
    }
    // Closing comes first, so a kind both closed and shown in one decision ends up visible.
    for (const auto kind : decision.close) {
        notifier_.close(kind);
    }
    for (const auto& notification : decision.show) {
        notifier_.show(notification);
    }
}

} // namespace BrevantApp
