/*
 * Turns a requested action into a controller operation plus an interim status, and hands both to
 * the channel. perform() sets the status, asks the gate if there is one, and passes on to run(); a
 * refusal takes the status back. quit() sets quitting_, which perform() checks at the start and
 * again when the gate answers, and sends the final stop through the channel's close().
 */
#include "BrevantApp/Service/ServiceActions.h"

#include "BrevantApp/Service/HealthMonitor.h"
#include "BrevantApp/Service/LogPreview.h"
#include "BrevantApp/Service/ServiceChannel.h"
#include "BrevantApp/Service/ServiceState.h"
#include "BrevantCore/Service/ServiceController.h"

namespace BrevantApp {

using BrevantCore::ServiceController;
using BrevantCore::ServiceSnapshot;
using BrevantCore::ServiceStatus;

namespace {

ControllerQueue::Operation operationFor(ServiceActions::Action action)
{
    switch (action) {
    case ServiceActions::Action::start:
        return [](ServiceController& controller) { return controller.start(); };
    case ServiceActions::Action::stop:
        return [](ServiceController& controller) { return controller.stop(); };
    case ServiceActions::Action::restart:
        return [](ServiceController& controller) { return controller.restart(); };
    case ServiceActions::Action::checkNow:
        return [](ServiceController& controller) { return controller.checkNow(); };
    case ServiceActions::Action::refresh:
        return [](ServiceController& controller) { return controller.refreshRuntimeStatus(); };
    case ServiceActions::Action::clearLogs:
        break;
    }
    // Reached only by clearLogs, which breaks out of the switch.
    return [](ServiceController& controller) { return controller.clearLogs(); };
}

// What the status reads while the action is on its way; clearing the log or re-reading the
// listener changes nothing.
std::optional<ServiceStatus> interimStatus(ServiceActions::Action action)
{
    switch (action) {
    case ServiceActions::Action::start:
    case ServiceActions::Action::restart:
        return ServiceStatus::starting;
    case ServiceActions::Action::stop:
        return ServiceStatus::stopping;
    case ServiceActions::Action::checkNow:
        return ServiceStatus::checking;
    case ServiceActions::Action::clearLogs:
    case ServiceActions::Action::refresh:
        break;
    }
    return std::nullopt;
}

} // namespace

ServiceActions::ServiceActions(ServiceChannel& channel, ServiceState& state, LogPreview& logs,
                               HealthMonitor& monitor, std::function<void()> terminate, QObject* parent)
    : QObject(parent), channel_(channel), state_(state), logs_(logs), monitor_(monitor),
      terminate_(std::move(terminate))
{
}

void ServiceActions::perform(Action action, const Gate& gate, Done done)
{
    if (quitting_) {
        if (done) {
            done(std::nullopt);
        }
        return;
    }
    const auto interim = interimStatus(action);
    // The status changes before the gate answers, so a slow gate already shows "starting".
    // clearLogs and refresh have no interim status and keep 0, which the channel takes as no user
    // operation to end.
    const std::uint64_t operation = interim ? state_.beginOperation(*interim) : 0;
    if (!gate) {
        run(action, operation, std::move(done));
        return;
    }
    gate([this, action, operation, done = std::move(done)](bool mayRun) mutable {
        // The gate may answer long after it was asked, and quit() may have come in between, so a
        // yes alone is not enough.
        if (mayRun && !quitting_) {
            run(action, operation, std::move(done));
            return;
        }
        // Nothing reaches the controller on this path, so no snapshot will end the operation; it
        // has to be ended here.
        state_.endOperation(operation);
        logs_.refresh();
        if (done) {
            done(std::nullopt);
        }
    });
}

// The channel ends the operation when it applies the snapshot, so the interim status gives way to
// the real one before done runs.
void ServiceActions::run(Action action, std::uint64_t operation, Done done)
{
    channel_.call(
        this, operationFor(action), SnapshotOrigin::userAction,
        [done = std::move(done)](const ServiceSnapshot& snapshot) {
            if (done) {
                done(snapshot);
            }
        },
        operation);
}

void ServiceActions::quit()
{
    // Comes before the quitting_ test; a repeated call only cancels again.
    monitor_.stopForGood();
    if (quitting_) {
        return;
    }
    // Set before the signal, so a slot that calls perform() or quit() already finds quitting under
    // way.
    quitting_ = true;
    emit quitStarted();
    // The operation's number is not kept: close() applies no snapshot, so nothing here ends it and
    // "stopping" stands until terminate_ runs.
    state_.beginOperation(ServiceStatus::stopping);
    channel_.close(
        this, [](ServiceController& controller) { return controller.stop(); },
        [this](const ServiceSnapshot&) { terminate_(); });
}

} // namespace BrevantApp
