#pragma once

#include "BrevantApp/Notify/DesktopNotifying.h"

#include <QString>
#include <memory>

namespace BrevantApp {

// The desktop notifications of one additional forwarder: each summary names the forwarder
// ("backup：转发失败"), and the notifications go through a notifier of the forwarder's own, so
// that its bubbles replace and close only each other and never the first forwarder's.
class NamedNotifier : public DesktopNotifying {
public:
    NamedNotifier(QString name, std::unique_ptr<DesktopNotifying> notifier);

    void show(const DesktopNotification& notification) override;
    void close(NotificationKind kind) override;
    void setActionHandler(ActionHandler handler) override;

    // The summary as shown for forwarder `name`.
    static QString summaryFor(const QString& name, const QString& summary);

private:
    QString name_;
    std::unique_ptr<DesktopNotifying> notifier_;
};

} // namespace BrevantApp
