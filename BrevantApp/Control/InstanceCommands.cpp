/*
 * Carries out control requests inside the running instance and answers them. handle() replies to
 * quit and status directly and passes start, stop, restart and check to runOn for one named
 * forwarder or runOnAll for the whole set. The first forwarder is driven through actions_.run, the
 * others through the fleet's members. Results arrive in callbacks that may come after these
 * methods have returned, so the callbacks hold copies of the respond function and the command
 * name, but they also hold this object's address, and it must outlive them.
 */
#include "BrevantApp/Control/InstanceCommands.h"

#include "BrevantApp/Control/CommandLineOptions.h"
#include "BrevantApp/Control/StatusReport.h"
#include "BrevantApp/Service/ForwarderFleet.h"
#include "BrevantApp/Service/ServiceActions.h"
#include "BrevantApp/Service/ServiceRuntime.h"
#include "BrevantApp/Service/ServiceState.h"

namespace BrevantApp {

namespace {

ServiceActions::Action serviceActionFor(InstanceCommands::Action action)
{
    using ServiceAction = ServiceActions::Action;
    // There is no default, so a compiler can warn when an action is added; check leaves the switch
    // for the return below, which also covers every path.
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

// The service is held by reference and the fleet by plain pointer, so both must outlive the
// returned Actions. The run passed in serves the first forwarder only; fleet members are reached
// without it.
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
    actions.fleet = &service.fleet();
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
    // Captures this, so the object must stay at its address for as long as the server may call the
    // handler.
    return [this](const ControlProtocol::Request& request, const ControlServer::Respond& respond) {
        handle(request, respond);
    };
}

void InstanceCommands::handle(const ControlProtocol::Request& request, const ControlServer::Respond& respond)
{
    using Command = CommandLineOptions::Command;
    const auto command = CommandLineOptions::commandNamed(request.command);
    if (command == Command::quit) {
        // The reply goes out before quit(), which could otherwise end things before the asker
        // hears back. The connection stays open so that its closing tells the asker the instance
        // is gone.
        respond({}, true);
        actions_.quit();
        return;
    }
    if (command == Command::status) {
        respond({report(actions_.statusNow()), std::nullopt}, false);
        return;
    }
    std::optional<Action> action;
    // An empty command is treated like show, and neither chooses an action, so both get the
    // "unknown command" reply. status and quit have returned above and are listed only to complete
    // the switch.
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
    if (request.forwarder.isEmpty()) {
        runOnAll(*action, request.command, respond);
    } else {
        runOn(request.forwarder, *action, request.command, respond);
    }
}

namespace {

// The answer when the first forwarder's action calls back without a snapshot.
const QString unsavedSettings = QStringLiteral("the window holds unsaved settings that are not valid; "
                                               "correct or reset them first");

ControlProtocol::Reply errorReply(const QString& error)
{
    ControlProtocol::Reply reply;
    reply.error = error;
    return reply;
}

} // namespace

QJsonObject InstanceCommands::report(const BrevantCore::ServiceSnapshot& first) const
{
    // Members' snapshots are taken now, when the report is built, not when their actions finished.
    // Without a fleet the report holds the first forwarder alone.
    std::vector<std::pair<std::string, BrevantCore::ServiceSnapshot>> others;
    if (actions_.fleet) {
        for (const auto& member : actions_.fleet->members()) {
            others.emplace_back(member->name(), member->state().snapshot());
        }
    }
    return StatusReport::fromForwarders(first, others);
}

// Looks for the name in three places: the first forwarder, the fleet, then the configured entries,
// the last only to word the error.
void InstanceCommands::runOn(const QString& name, Action action, const QString& command,
                             const Respond& respond)
{
    const auto current = actions_.statusNow ? actions_.statusNow() : BrevantCore::ServiceSnapshot{};
    const std::string wanted = name.toStdString();
    // Quitting refuses what comes after it and drops the result of what it cut short: the
    // asker learns that rather than a status that is about to end.
    const auto answer = [this, respond, command](const std::optional<BrevantCore::ServiceSnapshot>& first) {
        // Asked when the result arrives, not when the request did, since quitting may have begun
        // in between.
        if (actions_.isQuitting && actions_.isQuitting()) {
            respond(ControlProtocol::Reply::quittingReply(command), false);
            return;
        }
        if (!first) {
            respond(errorReply(unsavedSettings), false);
            return;
        }
        respond({report(*first), std::nullopt}, false);
    };
    if (wanted == current.config.effectiveName()) {
        actions_.run(action, answer);
        return;
    }
    auto* member = actions_.fleet ? actions_.fleet->find(wanted) : nullptr;
    if (!member) {
        // If the first is "main", "backup" is usable and "old" was rejected, then asking for "x"
        // lists main and backup as known, while asking for "old" returns its rejection instead.
        QStringList known{QString::fromStdString(current.config.effectiveName())};
        for (const auto& entry : current.config.additionalForwarders) {
            if (entry.name == wanted && entry.rejection) {
                respond(errorReply(QStringLiteral("the forwarder %1 is not used: %2")
                                       .arg(name, QString::fromStdString(entry.rejection->error))),
                        false);
                return;
            }
            if (entry.isUsable()) {
                known.push_back(QString::fromStdString(entry.name));
            }
        }
        auto reply = errorReply(QStringLiteral("no forwarder is named %1").arg(name));
        reply.knownForwarders = known;
        respond(reply, false);
        return;
    }
    // The member's own snapshot is ignored: the report needs the first forwarder's at its head and
    // reads the members itself. As a snapshot is always passed on, the unsaved settings error
    // can't come from this path.
    member->actions().perform(
        serviceActionFor(action), {}, [this, answer](const std::optional<BrevantCore::ServiceSnapshot>&) {
            answer(actions_.statusNow ? actions_.statusNow() : BrevantCore::ServiceSnapshot{});
        });
}

// Starts the action everywhere and replies once, when the last callback has come, in whatever
// order they finish. With two fleet members pending starts at 3 and the third callback sends the
// reply.
void InstanceCommands::runOnAll(Action action, const QString& command, const Respond& respond)
{
    struct Gathering {
        // One for the first forwarder, which is there even without a fleet.
        std::size_t pending = 1;
        std::optional<BrevantCore::ServiceSnapshot> first;
    };
    // Shared by all the callbacks, because they may run after this function has returned; the last
    // one to go frees it.
    auto gathering = std::make_shared<Gathering>();
    const auto finishOne = [this, respond, command, gathering] {
        // A plain counter without a lock, so the callbacks must all come on one thread.
        if (--gathering->pending > 0) {
            return;
        }
        if (actions_.isQuitting && actions_.isQuitting()) {
            respond(ControlProtocol::Reply::quittingReply(command), false);
            return;
        }
        // Only the first forwarder's result decides between error and report; how the members
        // fared shows in the report.
        if (!gathering->first) {
            respond(errorReply(unsavedSettings), false);
            return;
        }
        respond({report(*gathering->first), std::nullopt}, false);
    };
    if (actions_.fleet) {
        // The full count must stand before any action starts. A callback that came at once would
        // otherwise bring it from 1 to 0 and send the reply while the members had not even been
        // asked.
        gathering->pending += actions_.fleet->members().size();
    }
    actions_.run(action, [gathering, finishOne](const std::optional<BrevantCore::ServiceSnapshot>& snapshot) {
        // Stored before finishOne, since this may be the last callback and the reply is built from
        // it.
        gathering->first = snapshot;
        finishOne();
    });
    if (actions_.fleet) {
        // Must visit as many members as were counted above: one fewer and the reply would never be
        // sent.
        for (const auto& member : actions_.fleet->members()) {
            member->actions().perform(
                serviceActionFor(action), {},
                [finishOne](const std::optional<BrevantCore::ServiceSnapshot>&) { finishOne(); });
        }
    }
}

} // namespace BrevantApp
