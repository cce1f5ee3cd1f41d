/*
 * Decides from the service status alone which actions are blocked and which one is offered first.
 * An empty reason means the action is allowed, so callers test the string for emptiness as well as
 * showing it. The status is fixed at construction; a new status needs a new object.
 */
#include "BrevantApp/Texts/ServiceControls.h"

#include <QCoreApplication>

namespace BrevantApp {

using BrevantCore::ServiceStatus;

ServiceControls::ServiceControls(ServiceStatus status) : status_(status) {}

QString ServiceControls::disabledReason(Action action) const
{
    switch (status_) {
    case ServiceStatus::stopped:
        if (action == Action::stop) {
            return QCoreApplication::translate("ServiceControls", "转发未运行，无需停止");
        }
        if (action == Action::restart) {
            return QCoreApplication::translate("ServiceControls", "转发未运行，请使用启动");
        }
        return {};
    case ServiceStatus::starting:
        // Stop stays allowed during a start, so a start that drags on can be called off; the other
        // actions wait.
        return action == Action::stop
                   ? QString()
                   : QCoreApplication::translate("ServiceControls", "正在启动转发，请稍候");
    case ServiceStatus::running:
        return action == Action::start ? QCoreApplication::translate("ServiceControls", "转发已在运行")
                                       : QString();
    case ServiceStatus::stopping:
        // The only status that blocks every action, stop included.
        return QCoreApplication::translate("ServiceControls", "正在停止转发，请稍候");
    case ServiceStatus::checking:
        return action == Action::stop ? QString()
                                      : QCoreApplication::translate("ServiceControls", "正在检查，请稍候");
    case ServiceStatus::failed:
        // Each of them may mend the failure: a start or restart tries again, a check looks
        // again, a stop ends the retries.
        return {};
    }
    return {};
}

std::optional<ServiceControls::Action> ServiceControls::primary() const
{
    switch (status_) {
    case ServiceStatus::stopped:
    case ServiceStatus::failed:
        return Action::start;
    case ServiceStatus::running:
        return Action::stop;
    // No primary action while a change or check is under way, even though disabledReason still
    // allows stop during starting and checking.
    case ServiceStatus::starting:
    case ServiceStatus::stopping:
    case ServiceStatus::checking:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace BrevantApp
