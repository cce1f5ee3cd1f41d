#include "BrevantApp/Control/InstanceCommands.h"

#include "BrevantApp/Control/CommandLineOptions.h"
#include "BrevantApp/Control/StatusReport.h"
#include "BrevantApp/Service/ServiceActions.h"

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
        return ServiceAction::checkNow;
    case InstanceCommands::Action::status:
        break;
    }
    return ServiceAction::refresh;
}

} // namespace

InstanceCommands::Actions InstanceCommands::actionsFor(RunServiceAction run, std::function<void()> quit)
{
    Actions actions;
    actions.run = [run = std::move(run)](Action action, Done done) {
        run(serviceActionFor(action), std::move(done));
    };
    actions.quit = std::move(quit);
    return actions;
}

InstanceCommands::Actions InstanceCommands::actionsFor(ServiceActions& service)
{
    return actionsFor([&service](ServiceActions::Action action,
                                 Done done) { service.perform(action, {}, std::move(done)); },
                      [&service] { service.quit(); });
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
    std::optional<Action> action;
    switch (command.value_or(Command::show)) {
    case Command::status:
        action = Action::status;
        break;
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
    case Command::show:
    case Command::quit:
        break;
    }
    if (!action) {
        respond({std::nullopt, QStringLiteral("unknown command: %1").arg(request.command)}, false);
        return;
    }
    actions_.run(*action, [this, respond](const std::optional<BrevantCore::ServiceSnapshot>& snapshot) {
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
