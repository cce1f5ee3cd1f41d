#pragma once

#include "BrevantCore/Service/ServiceSnapshot.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>

namespace BrevantApp {

class ServiceChannel;
class HealthMonitor;
class LogPreview;
class ServiceState;

// What the user (or a command from outside the window) can ask of the service. Each call
// returns at once: the operation runs through the controller's queue, the service state shows
// its interim status ("启动中", "停止中", "检查中") from the moment it is asked for, and its
// snapshot and a log refresh follow. UI thread only.
class ServiceActions : public QObject {
    Q_OBJECT

public:
    // refresh re-reads who listens on the port (what a status command asks for).
    enum class Action { start, stop, restart, checkNow, clearLogs, refresh };
    // Decides whether an action may go ahead (the settings page saves its pending edits
    // first); calls its argument once with the answer, now or later.
    using Gate = std::function<void(std::function<void(bool)> proceed)>;
    // Gets the snapshot applied, or nothing when the action did not run.
    using Done = std::function<void(const std::optional<BrevantCore::ServiceSnapshot>&)>;

    // terminate ends the application once quitting has stopped the forwarder.
    ServiceActions(ServiceChannel& channel, ServiceState& state, LogPreview& logs, HealthMonitor& monitor,
                   std::function<void()> terminate, QObject* parent = nullptr);

    // Runs action, behind gate when one is given; without the gate's yes the controller is not
    // called and only the log is refreshed. done follows the snapshot (or the refusal).
    void perform(Action action, const Gate& gate = {}, Done done = {});
    // Stops the health monitor at once, ends any target lookup, stops the forwarder behind
    // what is already queued, then terminates; nothing is queued or run after that stop.
    void quit();
    // Whether quit() has been called: from then on every action is refused.
    bool isQuitting() const { return quitting_; }

signals:
    // Quitting has begun (the first quit() only): the forwarder is about to be stopped.
    void quitStarted();

private:
    void run(Action action, std::uint64_t operation, Done done);

    ServiceChannel& channel_;
    ServiceState& state_;
    LogPreview& logs_;
    HealthMonitor& monitor_;
    std::function<void()> terminate_;
    bool quitting_ = false;
};

} // namespace BrevantApp
