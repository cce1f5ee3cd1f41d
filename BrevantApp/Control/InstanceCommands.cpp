#include "BrevantApp/Control/InstanceCommands.h"

#include "BrevantApp/Control/CommandLineOptions.h"
#include "BrevantApp/Control/StatusReport.h"
#include "BrevantApp/Service/ServiceActions.h"
#include "BrevantApp/Service/ServiceRuntime.h"

namespace BrevantApp {

namespace {

ServiceActions::Action serviceActionFor(InstanceCommands::Action action)
{
    using ServiceAction = ServiceActions::Action;
    switch (action) {
    case InstanceCommands::Action::start:
        return ServiceAction::start;
    case InstanceCommands::Action::stop:
        return ServiceAction::stop;
    case InstanceCommands::Action::restart:
        return ServiceAction::restart;
    case InstanceCommands::Action::check:
        break;
    }
    return ServiceAction::checkNow;
}

} // namespace

InstanceCommands::Actions InstanceCommands::actionsFor(RunServiceAction run, std::function<void()> quit,
                                                       ServiceRuntime& service)
{
    Actions actions;
    actions.run = [run = std::move(run)](Action action, Done done) {
        run(serviceActionFor(action), std::move(done));
    };
    actions.quit = std::move(quit);
    actions.statusNow = [&service] { return service.statusNow(); };
    actions.isQuitting = [&service] { return service.actions().isQuitting(); };
    return actions;
}

InstanceCommands::Actions InstanceCommands::actionsFor(ServiceRuntime& service)
{
    return actionsFor([&service](ServiceActions::Action action,
                                 Done done) { service.actions().perform(action, {}, std::move(done)); },
                      [&service] { service.actions().quit(); }, service);
}

InstanceCommands::InstanceCommands(Actions actions) : actions_(std::move(actions)) {}

ControlServer::Handler InstanceCommands::handler()
{
    return [this](const ControlProtocol::Request& request, const ControlServer::Respond& respond) {
        handle(request, respond);
    };
}

void InstanceCommands::handle(const ControlProtocol::Request& request, const ControlServer::Respond& respond)
{
    using Command = CommandLineOptions::Command;
    const auto command = CommandLineOptions::commandNamed(request.command);
    if (command == Command::quit) {
        respond({}, true);
        actions_.quit();
        return;
    }
    if (command == Command::status) {
        respond({StatusReport::fromSnapshot(actions_.statusNow()), std::nullopt}, false);
        return;
    }
    std::optional<Action> action;
    switch (command.value_or(Command::show)) {
    case Command::start:
        action = Action::start;
        break;
    case Command::stop:
        action = Action::stop;
        break;
    case Command::restart:
        action = Action::restart;
        break;
    case Command::check:
        action = Action::check;
        break;
    case Command::status:
    case Command::show:
    case Command::quit:
        break;
    }
    if (!action) {
        respond({std::nullopt, QStringLiteral("unknown command: %1").arg(request.command)}, false);
        return;
    }
    const QString name = request.command;
    actions_.run(*action, [this, respond, name](const std::optional<BrevantCore::ServiceSnapshot>& snapshot) {
        // Quitting refuses what comes after it and drops the result of what it cut short:
        // the asker learns that rather than a status that is about to end.
        if (actions_.isQuitting()) {
            respond(ControlProtocol::Reply::quittingReply(name), false);
            return;
        }
        if (!snapshot) {
            respond({std::nullopt, QStringLiteral("the window holds unsaved settings that are not valid; "
                                                  "correct or reset them first")},
                    false);
            return;
        }
        respond({StatusReport::fromSnapshot(*snapshot), std::nullopt}, false);
    });
}

} // namespace BrevantApp
