#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QSize>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace BrevantAppTest {

// A notification service for tests: answers org.freedesktop.Notifications on the bus it is
// registered on and records every Notify and CloseNotification call. Ids count up from 1;
// a Notify that replaces a known id keeps it, as a real service does.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        // The size of the hint's image-data, when it carried one.
        QSize imageSize;
        qsizetype imageBytes = 0;
        uint id = 0;
    };

    // Registers the service name and object on the connection; false when it is taken.
    bool registerOn(QDBusConnection connection);
    void unregister();

    QList<Call> calls;
    QList<uint> closed;
    QStringList capabilities{QStringLiteral("body"), QStringLiteral("body-markup"),
                             QStringLiteral("actions")};

    // The user chose an action of notification id, as a real service tells it: the
    // activation token first (when there is one), then the action, then the bubble closes.
    void invoke(uint id, const QString& actionKey, const QString& activationToken = {});

public slots:
    Q_SCRIPTABLE uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                             const QString& summary, const QString& body, const QStringList& actions,
                             const QVariantMap& hints, int expireTimeout);
    Q_SCRIPTABLE void CloseNotification(uint id);
    Q_SCRIPTABLE QStringList GetCapabilities();

signals:
    Q_SCRIPTABLE void NotificationClosed(uint id, uint reason);
    Q_SCRIPTABLE void ActionInvoked(uint id, const QString& actionKey);
    Q_SCRIPTABLE void ActivationToken(uint id, const QString& activationToken);

private:
    std::optional<QDBusConnection> connection_;
    QList<uint> open_;
    uint nextId_ = 1;
};

} // namespace BrevantAppTest
