#pragma once

#include "BrevantCore/Models/ServiceStatus.h"

#include <QString>
#include <optional>

namespace BrevantApp {

// Which of the four service controls can do anything in a service status, and which one
// is the one to offer first. The window's buttons and the tray menu follow it alike: a
// control that cannot act is disabled and says why, so a click never seems to do nothing
// (停止 while stopped, 启动 while running).
class ServiceControls {
public:
    enum class Action { start, stop, restart, check };

    explicit ServiceControls(BrevantCore::ServiceStatus status);

    bool isEnabled(Action action) const { return disabledReason(action).isEmpty(); }
    // Why the action cannot be used now, for its tool tip; empty when it can.
    QString disabledReason(Action action) const;
    // The action that makes sense now, drawn as the prominent one; none while the service
    // is busy with something the user has to wait for.
    std::optional<Action> primary() const;

private:
    BrevantCore::ServiceStatus status_;
};

} // namespace BrevantApp
