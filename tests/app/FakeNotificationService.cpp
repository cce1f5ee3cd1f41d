/*
 * Plays the desktop's notification service on a D-Bus connection, so that a test can inspect what
 * a client sent and answer as a user would. Notify records the call and marks its id as open;
 * CloseNotification and invoke take the id off the open list and announce the closing once.
 * registerOn has to succeed before clients can reach the object.
 */
#include "app/FakeNotificationService.h"

#include <QDBusArgument>

namespace BrevantAppTest {

bool FakeNotificationService::registerOn(QDBusConnection connection)
{
    if (!connection.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        return false;
    }
    connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                              QDBusConnection::ExportScriptableSlots |
                                  QDBusConnection::ExportScriptableSignals);
    // The handle is kept because unregister has to withdraw the object and the name from this same
    // connection.
    connection_ = connection;
    return true;
}

void FakeNotificationService::unregister()
{
    // Does nothing before a successful registerOn or on a second call.
    if (connection_) {
        connection_->unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        connection_->unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        connection_.reset();
    }
}

uint FakeNotificationService::Notify(const QString& appName, uint replacesId, const QString& appIcon,
                                     const QString& summary, const QString& body, const QStringList& actions,
                                     const QVariantMap& hints, int /*expireTimeout*/)
{
    // The values follow the field order of Call; image size, byte count and id start empty and are
    // filled in below.
    Call call{appName, replacesId, appIcon, summary, body, actions, hints, {}, 0, 0};
    if (hints.contains(QStringLiteral("image-data"))) {
        const auto image = hints.value(QStringLiteral("image-data")).value<QDBusArgument>();
        int width = 0;
        int height = 0;
        int stride = 0;
        bool alpha = false;
        int bits = 0;
        int channels = 0;
        QByteArray pixels;
        image.beginStructure();
        // The struct arrives undecoded and has to be read in exactly this order. Only the
        // dimensions and the byte count are kept.
        image >> width >> height >> stride >> alpha >> bits >> channels >> pixels;
        image.endStructure();
        call.imageSize = QSize(width, height);
        call.imageBytes = pixels.size();
    }
    // With id 1 open, replacing 1 returns 1 again. Once it is closed, the same request gets a
    // fresh id.
    call.id = replacesId != 0 && open_.contains(replacesId) ? replacesId : nextId_++;
    if (!open_.contains(call.id)) {
        open_.append(call.id);
    }
    calls.append(call);
    return call.id;
}

void FakeNotificationService::CloseNotification(uint id)
{
    // Recorded even for an unknown or already closed id, which emits no signal.
    closed.append(id);
    if (open_.removeOne(id)) {
        // 3: closed by a call to CloseNotification.
        emit NotificationClosed(id, 3);
    }
}

void FakeNotificationService::invoke(uint id, const QString& actionKey, const QString& activationToken)
{
    if (!activationToken.isEmpty()) {
        emit ActivationToken(id, activationToken);
    }
    // Sent whether or not the id is open, so invoking an id twice gives two actions but one
    // closing.
    emit ActionInvoked(id, actionKey);
    if (open_.removeOne(id)) {
        // 2: dismissed by the user.
        emit NotificationClosed(id, 2);
    }
}

QStringList FakeNotificationService::GetCapabilities()
{
    return capabilities;
}

} // namespace BrevantAppTest
