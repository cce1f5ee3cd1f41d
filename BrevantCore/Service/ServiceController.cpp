#include "BrevantCore/Service/ServiceController.h"

#include "BrevantCore/Networking/LookupCancelled.h"

namespace BrevantCore {

ServiceController::ServiceController(std::shared_ptr<ConfigStore> configStore,
                                     std::shared_ptr<LogManager> logManager,
                                     std::shared_ptr<DynamicTargetResolving> targetResolver,
                                     std::shared_ptr<SocatManager> socatManager,
                                     std::shared_ptr<ConnectProbing> targetProbe, Clock clock)
    : ServiceController(std::make_shared<ConfigPersistence>(std::move(configStore)), ForwarderKey::first(),
                        std::move(logManager), std::move(targetResolver), std::move(socatManager),
                        std::move(targetProbe), std::move(clock))
{
}

ServiceController::ServiceController(std::shared_ptr<ConfigPersistence> persistence, ForwarderKey key,
                                     std::shared_ptr<LogManager> logManager,
                                     std::shared_ptr<DynamicTargetResolving> targetResolver,
                                     std::shared_ptr<SocatManager> socatManager,
                                     std::shared_ptr<ConnectProbing> targetProbe, Clock clock)
    : persistence_(std::move(persistence)), key_(std::move(key)),
      log_(std::move(logManager), std::move(clock), key_),
      targets_(std::move(targetResolver), std::move(targetProbe), *persistence_, key_, log_),
      supervisor_(std::move(socatManager), *persistence_, key_, targets_, log_)
{
}

ServiceSnapshot ServiceController::load()
{
    return load(false);
}

ServiceSnapshot ServiceController::load(bool startIfConfigured)
{
    // Settings of the file that could not be used and took their defaults.
    std::vector<std::string> warnings;
    if (key_.isFirst()) {
        try {
            persistence_->load(&warnings);
        } catch (...) {
            log_.write("ERROR: Failed to load configuration: " +
                       supervisor_.recordFailure(FailureStep::other));
            return snapshot();
        }
    }
    const auto config = supervisor_.settings();
    supervisor_.clearError();
    targets_.forgetReachability();
    targets_.forgetAnswers();
    // Without auto start, forwarding waits for the user; with it, it is wanted from now on,
    // also when a forwarder already listens or the auto start fails.
    supervisor_.setWanted(config.autoStart);
    if (key_.isFirst()) {
        lastPruneAt_.reset();
        pruneLogIfDue();
        log_.write("Configuration loaded");
        for (const auto& warning : warnings) {
            log_.write("WARNING: " + warning);
        }
        for (const auto& entry : config.additionalForwarders) {
            if (entry.rejection) {
                // Kept in the file as it is; the others run.
                log_.write("ERROR: Additional forwarder \"" + entry.name +
                           "\" is not used: " + entry.rejection->error);
            }
        }
    }
    supervisor_.updateRuntimeStatus(supervisor_.probeListener());
    return startIfConfigured ? autoStartIfConfigured() : snapshot();
}

ServiceSnapshot ServiceController::autoStartIfConfigured()
{
    if (supervisor_.settings().autoStart && !supervisor_.probeListener().isSocat()) {
        log_.write("Auto start enabled: starting forwarding service");
        supervisor_.start();
    }
    return snapshot();
}

ServiceSnapshot ServiceController::start()
{
    supervisor_.setWanted(true);
    supervisor_.start();
    return snapshot();
}

ServiceSnapshot ServiceController::stop()
{
    supervisor_.setWanted(false);
    // Nobody asked to reach the target any more: a later start begins a new account.
    targets_.forgetReachability();
    supervisor_.stop();
    return snapshot();
}

ServiceSnapshot ServiceController::restart()
{
    supervisor_.setWanted(true);
    supervisor_.stop();
    supervisor_.start();
    return snapshot();
}

ServiceSnapshot ServiceController::reviveForwarder(std::int32_t exitedPid)
{
    if (!supervisor_.shouldRevive(exitedPid)) {
        return snapshot();
    }
    log_.write("socat exited unexpectedly [PID=" + std::to_string(exitedPid) + "]: starting it again");
    supervisor_.start(targets_.current());
    return snapshot();
}

void ServiceController::cancelCurrentLookup()
{
    targets_.cancelCurrentLookup();
}

ServiceSnapshot ServiceController::snapshot()
{
    const auto runtime = supervisor_.probeListener();
    ServiceSnapshot result;
    result.status = supervisor_.status();
    result.config = key_.isFirst() ? persistence_->whole() : supervisor_.settings();
    result.currentTarget = result.config.target;
    result.lastCheckAt = lastCheckAt_;
    result.lastError = supervisor_.lastError();
    // Only a forwarder's pid is a forwarder's pid; an occupant is named by the runtime status.
    if (runtime.isSocat()) {
        result.processIdentifier = runtime.processIdentifier();
    }
    result.socatRuntimeStatus = runtime;
    result.lastErrorKind = supervisor_.lastErrorKind();
    result.lookupFallback = targets_.fallback();
    result.lastSuccessfulLookupAt = targets_.lastSuccessfulLookupAt();
    result.flappingTargets = targets_.flappingTargets();
    // Forwarded connections are those of a forwarder; another program's are not counted.
    if (runtime.isSocat()) {
        result.connections = supervisor_.countConnections(runtime.processIdentifier());
        // The target's account belongs to the forwarder that serves it.
        const auto& reachability = targets_.reachability();
        if (reachability && result.currentTarget && reachability->target == *result.currentTarget) {
            result.targetReachability = reachability;
        }
    }
    return result;
}

void ServiceController::pruneLogIfDue()
{
    if (!key_.isFirst()) {
        return;
    }
    const auto now = log_.now();
    // A clock set back counts as due: the next prune must not wait for the old date.
    if (lastPruneAt_ && now >= *lastPruneAt_ && now - *lastPruneAt_ < prunePace) {
        return;
    }
    lastPruneAt_ = now;
    // Zero or fewer days would empty the log at every start; they keep everything instead.
    const auto days = persistence_->whole().logRetentionDays;
    if (days < 1) {
        return;
    }
    try {
        log_.manager().prune(days, now);
    } catch (...) {
        log_.write("WARNING: Log retention could not be applied: " + supervisor_.describeFailure());
    }
}

} // namespace BrevantCore
