#pragma once

#include "BrevantApp/Control/ControlServer.h"
#include "BrevantApp/Service/ServiceActions.h"
#include "BrevantCore/Service/ServiceSnapshot.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace BrevantApp {

// Carries out the control commands of `quorel COMMAND` in the running instance (the tray
// application or the headless service): status, start, stop, restart and check answer with
// the status the action left; quit answers at once and keeps the connection open, so the
// asker sees it close when the instance has ended. Show is the single instance's own.
class InstanceCommands {
public:
    using Done = std::function<void(const std::optional<BrevantCore::ServiceSnapshot>&)>;
    enum class Action { status, start, stop, restart, check };

    struct Actions {
        // Runs the action as the tray menu does; done gets the snapshot, or nothing when the
        // action could not run.
        std::function<void(Action action, Done done)> run;
        std::function<void()> quit;
    };

    // Runs one of the service's actions the way the asker's front end runs it (the window's
    // model saves pending settings first).
    using RunServiceAction = std::function<void(ServiceActions::Action action, Done done)>;
    static Actions actionsFor(RunServiceAction run, std::function<void()> quit);
    // The service's own actions, where there is no window (and so no settings to save first).
    static Actions actionsFor(ServiceActions& service);

    explicit InstanceCommands(Actions actions);

    void handle(const ControlProtocol::Request& request, const ControlServer::Respond& respond);
    ControlServer::Handler handler();

private:
    Actions actions_;
};

} // namespace BrevantApp
