#pragma once

#include "BrevantApp/DesktopNotification.h"

namespace BrevantApp {

// Puts notifications on the user's desktop. Delivery is best effort: without a
// notification service nothing is shown and nothing else changes.
class DesktopNotifying {
public:
    virtual ~DesktopNotifying() = default;

    // Shows the notification, replacing the one of the same kind that is still shown.
    virtual void show(const DesktopNotification& notification) = 0;
    // Takes the notification of this kind off the screen, when one is shown.
    virtual void close(NotificationKind kind) = 0;
};

} // namespace BrevantApp
