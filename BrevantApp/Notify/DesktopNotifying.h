#pragma once

#include "BrevantApp/Texts/DesktopNotification.h"

#include <QString>
#include <functional>

namespace BrevantApp {

// What the user chose on a notification: the bubble itself (its default action, which opens
// the window) or its 重试 button.
enum class NotificationAction { open, retry };

// Puts notifications on the user's desktop. Delivery is best effort: without a
// notification service nothing is shown and nothing else changes.
class DesktopNotifying {
public:
    virtual ~DesktopNotifying() = default;

    // Shows the notification, replacing the one of the same kind that is still shown.
    virtual void show(const DesktopNotification& notification) = 0;
    // Takes the notification of this kind off the screen, when one is shown.
    virtual void close(NotificationKind kind) = 0;

    // activationToken: what the desktop handed over to raise a window with (empty when it
    // gave none).
    using ActionHandler = std::function<void(NotificationAction action, const QString& activationToken)>;
    // From now on notifications offer their actions, where the service can show them, and
    // a chosen one is handed to the handler. Without a handler (no window to open, as in the
    // headless service) they offer none.
    virtual void setActionHandler(ActionHandler handler) = 0;
};

} // namespace BrevantApp
