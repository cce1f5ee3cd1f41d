#pragma once

#include "BrevantCore/Models/ForwarderConfig.h"
#include "BrevantCore/Models/ServiceStatus.h"
#include "BrevantCore/Models/TargetEndpoint.h"
#include "BrevantCore/Process/SocatManager.h"
#include "BrevantCore/Process/SocatRuntimeStatus.h"
#include "BrevantCore/Service/ConfigPersistence.h"
#include "BrevantCore/Service/ForwarderKey.h"
#include "BrevantCore/Service/ServiceErrorKind.h"
#include "BrevantCore/Service/ServiceLog.h"
#include "BrevantCore/Service/TargetTracker.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace BrevantCore {

// Keeps one forwarder (one socat on one listen address) the way the user wants it: whether
// it is wanted, its start, stop and restart after a configuration change, who listens on
// its port, and its state with the last error. Each forwarder has a supervisor of its own,
// with its own forwarder manager, so supervisors never share a process or a state.
//
// Not thread-safe: the forwarder's operations run one at a time on its worker.
class ForwarderSupervisor {
public:
    ForwarderSupervisor(std::shared_ptr<SocatManager> socatManager, ConfigPersistence& persistence,
                        ForwarderKey key, TargetTracker& targets, const ServiceLog& log);

    // The forwarder's settings as the working configuration holds them; while a save has
    // just removed the forwarder, the settings it last ran with (so its stop still finds it).
    ForwarderConfig settings();
    // False for an additional forwarder the configuration has never held as usable: such a
    // supervisor starts, stops and probes nothing (the first forwarder's defaults are not its
    // settings).
    bool isConfigured();

    // Whether the user wants the forwarder running (in memory only): set by start, restart
    // and the auto start at load, cleared by stop and by load without auto start. Health
    // checks heal towards it.
    bool isWanted() const { return wanted_; }
    void setWanted(bool wanted) { wanted_ = wanted; }

    ServiceStatus status() const { return status_; }
    void setStatus(ServiceStatus status) { status_ = status; }
    const std::optional<std::string>& lastError() const { return lastError_; }
    // The kind of lastError, when it has one.
    std::optional<ServiceErrorKind> lastErrorKind() const;
    void clearError() { lastError_.reset(); }
    // The exception being handled becomes lastError (without the discovery URL's credentials),
    // with its kind for `step`; returns the text.
    std::string recordFailure(FailureStep step);
    // The description of the exception being handled, without the discovery URL's credentials.
    std::string describeFailure();

    // Starts the forwarder without changing whether it is wanted; a known target is used as
    // it is, without a lookup; otherwise the target is looked up (with the fallback) and
    // adopted. A forwarder of ours already listening skips the start.
    void start(const std::optional<TargetEndpoint>& knownTarget = std::nullopt);
    // Stops the forwarder and every socat of ours on its listen address, without changing
    // whether it is wanted.
    void stop();
    // Stops the forwarder that listens where `oldConfig` said, before it starts on the new
    // settings; false (with the failure recorded) when it could not be stopped.
    bool stopForConfigChange(const ForwarderConfig& oldConfig);
    // Whether `exitedPid` was our running forwarder, still wanted, and has not been replaced.
    bool shouldRevive(std::int32_t exitedPid) const;
    // Reaps our forwarder `exitedPid` that ended on its own, so that it does not linger as a
    // zombie while its revival waits; the tracked slot keeps it.
    void collectExited(std::int32_t exitedPid);

    // Who listens on the forwarder's port; nobody when that cannot be told.
    SocatRuntimeStatus probeListener();
    // The connections the forwarder `listener` holds open (see SocatManager::acceptedConnections).
    std::optional<std::int64_t> countConnections(std::optional<std::int32_t> listener);
    // Follows the state to who listens (an unknown program on the port fails the service).
    void updateRuntimeStatus(const SocatRuntimeStatus& runtime);
    // Forgets lastError after an operation went well, except an occupant's text while the
    // occupant is still on the port.
    void clearErrorUnlessOccupied(const SocatRuntimeStatus& runtime);

private:
    void logStopSearchGap(const ForwarderConfig& config);

    std::shared_ptr<SocatManager> socatManager_;
    ConfigPersistence& persistence_;
    ForwarderKey key_;
    TargetTracker& targets_;
    const ServiceLog& log_;

    // The settings last read, only for a forwarder the configuration has just dropped.
    std::optional<ForwarderConfig> lastSettings_;
    ServiceStatus status_ = ServiceStatus::stopped;
    std::optional<std::string> lastError_;
    // The last error text whose kind is known, with that kind.
    std::optional<std::pair<std::string, std::optional<ServiceErrorKind>>> classifiedError_;
    bool isStartInProgress_ = false;
    bool wanted_ = false;
};

} // namespace BrevantCore
