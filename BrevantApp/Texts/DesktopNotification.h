#pragma once

#include <QString>

namespace BrevantApp {

// What a desktop notification is about. A newer notification of the same kind takes the
// place of the older one on screen, so a long failure never piles up bubbles.
enum class NotificationKind {
    // Forwarding failed, or came back after a failure.
    forwarding,
    // The target moved and the forwarder was restarted on the new one.
    target,
    // The discovery endpoint could not be reached and the cached target is in use.
    discovery,
    // The target of the running forwarder stopped answering, or answers again.
    reachability
};

// One notification as the user reads it: a short summary and a body of plain text.
struct DesktopNotification {
    NotificationKind kind = NotificationKind::forwarding;
    QString summary;
    QString body;
    // Failures ask the notification service to keep the bubble until it is read.
    bool urgent = false;
    // Offers 重试 beside opening the window (a failure the user may try again at once).
    bool offersRetry = false;

    bool operator==(const DesktopNotification& other) const = default;
};

} // namespace BrevantApp
