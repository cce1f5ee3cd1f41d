#pragma once

#include "BrevantApp/Control/ControlServer.h"
#include "BrevantApp/Service/ServiceActions.h"
#include "BrevantCore/Service/ServiceSnapshot.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace BrevantApp {

class ForwarderFleet;
class ServiceRuntime;

// Carries out the control commands of `quorel COMMAND` in the running instance (the tray
// application or the headless service). status answers at once from what the instance
// knows now, never waiting behind the operations queued for the controller; start, stop,
// restart and check answer with the status the action left; quit answers at once and keeps
// the connection open, so the asker sees it close when the instance has ended. Once quitting
// has begun, every action (and one still on its way) is answered with that. Show is the
// single instance's own. With several forwarders the status covers each; an action naming a
// forwarder runs on that forwarder alone and never waits for another's worker, and one
// without a name runs on all of them side by side.
class InstanceCommands {
public:
    using Done = std::function<void(const std::optional<BrevantCore::ServiceSnapshot>&)>;
    enum class Action { start, stop, restart, check };

    struct Actions {
        // Runs the action as the tray menu does; done gets the snapshot, or nothing when the
        // action could not run.
        std::function<void(Action action, Done done)> run;
        std::function<void()> quit;
        // The service's status as of now.
        std::function<BrevantCore::ServiceSnapshot()> statusNow;
        std::function<bool()> isQuitting;
        // The forwarders beyond the first; null: there are none.
        ForwarderFleet* fleet = nullptr;
    };

    // Runs one of the service's actions the way the asker's front end runs it (the window's
    // model saves pending settings first); the status and whether it quits come from the
    // service itself.
    using RunServiceAction = std::function<void(ServiceActions::Action action, Done done)>;
    static Actions actionsFor(RunServiceAction run, std::function<void()> quit, ServiceRuntime& service);
    // The service's own actions, where there is no window (and so no settings to save first).
    static Actions actionsFor(ServiceRuntime& service);

    explicit InstanceCommands(Actions actions);

    void handle(const ControlProtocol::Request& request, const ControlServer::Respond& respond);
    ControlServer::Handler handler();

private:
    using Respond = ControlServer::Respond;
    // Runs `action` on the forwarder `name` alone.
    void runOn(const QString& name, Action action, const QString& command, const Respond& respond);
    // Runs `action` on every forwarder side by side and answers once all are done.
    void runOnAll(Action action, const QString& command, const Respond& respond);
    // The report of every forwarder, the first as `first` says.
    QJsonObject report(const BrevantCore::ServiceSnapshot& first) const;
    Actions actions_;
};

} // namespace BrevantApp
