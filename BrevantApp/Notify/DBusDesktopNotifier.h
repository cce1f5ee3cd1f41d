#pragma once

#include "BrevantApp/Notify/DesktopNotifying.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <optional>

class QDBusPendingCallWatcher;

namespace BrevantApp {

// The icon shown in every notification: rows of 8-bit RGBA pixels, the top row first. It is
// drawn by whoever builds the notifier, so notifying needs no drawing library.
struct NotificationIcon {
    int width = 0;
    int height = 0;
    int rowStride = 0;
    QByteArray rgba;
};

// Desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus), as "Quorel" with the application's
// drawn icon. Calls are asynchronous, so a slow or absent service never holds up the UI
// thread; a failed call is dropped, reported once, and not retried. Each kind keeps the id
// the service gave it, passed as replaces_id so that a newer notification takes the older
// one's place; while a kind's call is unanswered, a newer notification of that kind waits
// for the id (only the newest waits), so that it replaces rather than stacks. Where the
// service advertises `actions` and someone handles them, a click on the bubble opens the
// window and a failure offers 重试; the activation token sent with it goes along, so the
// window may come to the front. UI thread only.
class DBusDesktopNotifier : public QObject, public DesktopNotifying {
    Q_OBJECT

public:
    static inline const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");

    // Without an icon (`rgba` empty) the service shows its own.
    explicit DBusDesktopNotifier(QDBusConnection connection = QDBusConnection::sessionBus(),
                                 NotificationIcon icon = {}, QObject* parent = nullptr);
    ~DBusDesktopNotifier() override;

    void show(const DesktopNotification& notification) override;
    void close(NotificationKind kind) override;
    void setActionHandler(ActionHandler handler) override;

    // The id the service gave the notification of this kind that is still shown, else 0.
    uint shownId(NotificationKind kind) const { return slots_.value(static_cast<int>(kind)).id; }

    // Calls sent and not answered yet.
    int callsInFlight() const { return callsInFlight_; }

signals:
    // A call came back: answered (true) or refused or unanswered (false, with the reason).
    void callFinished(bool delivered, const QString& error);

private slots:
    void forgetClosed(uint id, uint reason);
    void takeAction(uint id, const QString& actionKey);
    void takeActivationToken(uint id, const QString& token);

private:
    // What is known of one kind's notification on screen.
    struct Slot {
        uint id = 0;
        bool inFlight = false;
        // What to do once the call in flight has answered.
        std::optional<DesktopNotification> next;
        bool closeNext = false;
    };

    void askCapabilities();
    void send(const DesktopNotification& notification);
    void sendClose(NotificationKind kind);
    void finishNotify(QDBusPendingCallWatcher* watcher, NotificationKind kind);
    void reportFailure(const QString& error);
    QString bodyText(const QString& plain) const;
    QStringList actionsFor(const DesktopNotification& notification) const;
    bool ownsId(uint id) const;

    QDBusConnection connection_;
    QHash<int, Slot> slots_;
    NotificationIcon icon_;
    // Most services read the body as simple markup; only then are <, > and & escaped.
    bool bodyMarkup_ = true;
    // Whether the service shows actions at all; only then are they offered.
    bool actionsShown_ = false;
    ActionHandler actionHandler_;
    // The token the service sent just before an action of that notification (by id).
    QHash<uint, QString> activationTokens_;
    bool failureReported_ = false;
    int callsInFlight_ = 0;
};

} // namespace BrevantApp
