/*
 * Sends each kind's notifications as asynchronous D-Bus calls and turns the service's signals back
 * into calls of the action handler. show() and close() act at once, or leave their wish in the
 * kind's slot while a Notify call is unanswered; finishNotify() then stores the id and carries the
 * wish out. Signals name a notification by id only, so they are matched against the ids in the
 * slots. callsInFlight_ goes up with each call and down in its reply.
 */
#include "BrevantApp/Notify/DBusDesktopNotifier.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <utility>

namespace {

// The "image-data" hint of the notification protocol: raw RGBA rows, (iiibiiay).
struct NotificationImageData {
    int width = 0;
    int height = 0;
    // Bytes from the start of one row to the next: 48 pixels of 4 channels without padding give
    // 192.
    int rowStride = 0;
    // imageData() leaves this and the next two fields at their defaults, which describe the 8-bit
    // RGBA of NotificationIcon.
    bool hasAlpha = true;
    int bitsPerSample = 8;
    int channels = 4;
    QByteArray pixels;
};

} // namespace

// The macro must stand outside any namespace, so the anonymous one is closed and reopened around
// it.
Q_DECLARE_METATYPE(NotificationImageData)

namespace {

// The order and types streamed here form the D-Bus signature: three ints, a bool, two ints, then
// the byte array. Reordering them changes what the service receives.
QDBusArgument& operator<<(QDBusArgument& argument, const NotificationImageData& image)
{
    argument.beginStructure();
    argument << image.width << image.height << image.rowStride << image.hasAlpha << image.bitsPerSample
             << image.channels << image.pixels;
    argument.endStructure();
    return argument;
}

// Never called directly here, but qDBusRegisterMetaType needs both operators. It must read in the
// order the other one writes.
const QDBusArgument& operator>>(const QDBusArgument& argument, NotificationImageData& image)
{
    argument.beginStructure();
    argument >> image.width >> image.height >> image.rowStride >> image.hasAlpha >> image.bitsPerSample >>
        image.channels >> image.pixels;
    argument.endStructure();
    return argument;
}

const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");
// These keys go out with the notification and come back in ActionInvoked, where takeAction()
// compares them.
const QString defaultActionKey = QStringLiteral("default");
const QString retryActionKey = QStringLiteral("retry");
// The protocol's urgency levels.
constexpr unsigned char normalUrgency = 1;
constexpr unsigned char criticalUrgency = 2;

NotificationImageData imageData(const BrevantApp::NotificationIcon& icon)
{
    NotificationImageData data;
    data.width = icon.width;
    data.height = icon.height;
    data.rowStride = icon.rowStride;
    data.pixels = icon.rgba;
    return data;
}

} // namespace

namespace BrevantApp {

DBusDesktopNotifier::DBusDesktopNotifier(QDBusConnection connection, NotificationIcon icon, QObject* parent)
    : QObject(parent), connection_(std::move(connection)), icon_(std::move(icon))
{
    // Has to happen before the first send(), since QtDBus cannot marshal an unregistered type
    // inside the hints.
    qDBusRegisterMetaType<NotificationImageData>();
    if (!connection_.isConnected()) {
        return;
    }
    // A bubble the user dismissed cannot be replaced any more; the next one starts afresh.
    connection_.connect(serviceName, objectPath, interfaceName, QStringLiteral("NotificationClosed"), this,
                        SLOT(forgetClosed(uint, uint)));
    // The slots are named by string, so renaming one or changing its parameters is not caught at
    // compile time.
    connection_.connect(serviceName, objectPath, interfaceName, QStringLiteral("ActionInvoked"), this,
                        SLOT(takeAction(uint, QString)));
    connection_.connect(serviceName, objectPath, interfaceName, QStringLiteral("ActivationToken"), this,
                        SLOT(takeActivationToken(uint, QString)));
    askCapabilities();
}

DBusDesktopNotifier::~DBusDesktopNotifier() = default;

// Until the answer comes, or if it is an error, the defaults hold: bodies are escaped and no
// actions are offered. Unlike the other calls, this one emits no callFinished.
void DBusDesktopNotifier::askCapabilities()
{
    const QDBusMessage message = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName,
                                                                QStringLiteral("GetCapabilities"));
    ++callsInFlight_;
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        --callsInFlight_;
        const QDBusPendingReply<QStringList> reply = *call;
        if (reply.isValid()) {
            bodyMarkup_ = reply.value().contains(QStringLiteral("body-markup"));
            actionsShown_ = reply.value().contains(QStringLiteral("actions"));
        }
    });
}

void DBusDesktopNotifier::show(const DesktopNotification& notification)
{
    if (!connection_.isConnected()) {
        return;
    }
    Slot& slot = slots_[static_cast<int>(notification.kind)];
    if (slot.inFlight) {
        // The latest wish wins: this overwrites a notification already waiting and withdraws a
        // close asked for in the meantime.
        slot.next = notification;
        slot.closeNext = false;
        return;
    }
    send(notification);
}

// Expects no unanswered Notify for this kind: show() checks that, and finishNotify() clears the
// flag first.
void DBusDesktopNotifier::send(const DesktopNotification& notification)
{
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("com.norvane.brevant"));
    if (!icon_.rgba.isEmpty()) {
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(imageData(icon_)));
    }
    // The unsigned char type matters: QtDBus sends it as a byte, which the urgency hint requires.
    hints.insert(QStringLiteral("urgency"),
                 QVariant::fromValue(notification.urgent ? criticalUrgency : normalUrgency));

    QDBusMessage message =
        QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Notify"));
    // Notify fixes this order. A shownId() of 0 asks for a new bubble, another id replaces that
    // one, and the final -1 leaves the expiry time to the service.
    message << QStringLiteral("Quorel") << shownId(notification.kind) << QStringLiteral("com.norvane.brevant")
            << notification.summary << bodyText(notification.body) << actionsFor(notification) << hints
            << static_cast<int>(-1);
    slots_[static_cast<int>(notification.kind)].inFlight = true;
    ++callsInFlight_;
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(message), this);
    // Copied for the lambda, because the notification reference may be gone when the reply
    // arrives.
    const NotificationKind kind = notification.kind;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, kind](QDBusPendingCallWatcher* call) { finishNotify(call, kind); });
}

void DBusDesktopNotifier::setActionHandler(ActionHandler handler)
{
    actionHandler_ = std::move(handler);
}

// Offered actions are fixed when a notification is sent, so a handler set later does not add them
// to a bubble already shown. A failure with retry yields four entries: two keys, each followed by
// its label.
QStringList DBusDesktopNotifier::actionsFor(const DesktopNotification& notification) const
{
    if (!actionHandler_ || !actionsShown_) {
        return {};
    }
    // Pairs of key and label; "default" is a click on the bubble, which most services show
    // without a button.
    QStringList actions{defaultActionKey, QCoreApplication::translate("DBusDesktopNotifier", "打开控制台")};
    if (notification.offersRetry) {
        actions << retryActionKey << QCoreApplication::translate("DBusDesktopNotifier", "重试");
    }
    return actions;
}

bool DBusDesktopNotifier::ownsId(uint id) const
{
    for (const Slot& slot : slots_) {
        // Empty slots hold 0, so without the second test an id of 0 would count as ours.
        if (slot.id == id && id != 0) {
            return true;
        }
    }
    return false;
}

void DBusDesktopNotifier::takeActivationToken(uint id, const QString& token)
{
    // Tokens for other applications' notifications would otherwise pile up in the hash.
    if (ownsId(id)) {
        activationTokens_.insert(id, token);
    }
}

void DBusDesktopNotifier::takeAction(uint id, const QString& actionKey)
{
    // Every application's notifications come through the same signal: only ours count, and
    // only the actions we offered.
    const QString token = activationTokens_.take(id);
    // take() has already removed the token, so it serves one action at most; it is empty when none
    // was sent.
    if (!ownsId(id) || !actionHandler_) {
        return;
    }
    if (actionKey == defaultActionKey) {
        actionHandler_(NotificationAction::open, token);
    } else if (actionKey == retryActionKey) {
        actionHandler_(NotificationAction::retry, token);
    }
}

void DBusDesktopNotifier::close(NotificationKind kind)
{
    Slot& slot = slots_[static_cast<int>(kind)];
    // The id to close is not known until the call answers, so the close waits and the queued
    // notification is dropped.
    if (slot.inFlight) {
        slot.next.reset();
        slot.closeNext = true;
        return;
    }
    sendClose(kind);
}

void DBusDesktopNotifier::sendClose(NotificationKind kind)
{
    Slot& slot = slots_[static_cast<int>(kind)];
    const uint id = slot.id;
    // Forgotten before the call goes out, so a show() right afterwards opens a new bubble rather
    // than replacing the one being closed.
    slot.id = 0;
    if (id == 0 || !connection_.isConnected()) {
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName,
                                                          QStringLiteral("CloseNotification"));
    message << id;
    ++callsInFlight_;
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        --callsInFlight_;
        if (call->isError()) {
            reportFailure(call->error().message());
        } else {
            emit callFinished(true, {});
        }
    });
}

void DBusDesktopNotifier::finishNotify(QDBusPendingCallWatcher* call, NotificationKind kind)
{
    call->deleteLater();
    --callsInFlight_;
    const QDBusPendingReply<uint> reply = *call;
    Slot& slot = slots_[static_cast<int>(kind)];
    // The slot is cleared and its wish taken out before anything is sent, because send() marks the
    // slot as in flight again.
    slot.inFlight = false;
    const auto next = std::exchange(slot.next, std::nullopt);
    const bool closeNext = std::exchange(slot.closeNext, false);
    if (reply.isValid()) {
        slot.id = reply.value();
        failureReported_ = false;
        emit callFinished(true, {});
    } else {
        // No service, or one that refused: the notification is lost, the service is not
        // asked again until the next thing worth telling.
        reportFailure(reply.error().message());
    }
    // At most one of the two is set, since show() and close() each clear the other's wish. If B
    // and then C arrive while A is unanswered and A gets id 7, only C is sent, replacing 7. A
    // waiting notification is sent even when the previous call failed.
    if (next) {
        send(*next);
    } else if (closeNext) {
        sendClose(kind);
    }
}

// Logs only the first failure until a Notify succeeds, but emits callFinished for each one.
void DBusDesktopNotifier::reportFailure(const QString& error)
{
    if (!failureReported_) {
        qWarning("Desktop notification not shown: %s", qUtf8Printable(error));
        failureReported_ = true;
    }
    emit callFinished(false, error);
}

void DBusDesktopNotifier::forgetClosed(uint id, uint /*reason*/)
{
    activationTokens_.remove(id);
    // An id that sendClose() has already cleared, or one of another application, normally matches
    // no slot here.
    for (Slot& slot : slots_) {
        if (slot.id == id) {
            slot.id = 0;
        }
    }
}

// With markup, "<b>" is sent as "&lt;b&gt;" and so appears literally.
QString DBusDesktopNotifier::bodyText(const QString& plain) const
{
    // The body quotes outside texts (a Location header, a program's name): where the
    // service reads markup they must not become markup.
    return bodyMarkup_ ? plain.toHtmlEscaped() : plain;
}

} // namespace BrevantApp
