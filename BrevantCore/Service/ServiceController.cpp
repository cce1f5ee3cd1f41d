#include "BrevantCore/Service/ServiceController.h"
#include "BrevantCore/Service/LogLineText.h"

#include "BrevantCore/Process/ListenerSearchError.h"
#include "BrevantCore/Process/SocatManagerError.h"
#include "BrevantCore/Support/BrevantError.h"

#include <algorithm>

namespace BrevantCore {

ServiceController::ServiceController(std::shared_ptr<ConfigStore> configStore,
                                     std::shared_ptr<LogManager> logManager,
                                     std::shared_ptr<DynamicTargetResolving> targetResolver,
                                     std::shared_ptr<SocatManager> socatManager,
                                     std::shared_ptr<ConnectProbing> targetProbe, Clock clock)
    : configStore_(std::move(configStore)), logManager_(std::move(logManager)),
      targetResolver_(std::move(targetResolver)), socatManager_(std::move(socatManager)),
      targetProbe_(std::move(targetProbe)), clock_(std::move(clock))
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
    try {
        config_ = configStore_->load(&warnings);
        config_.recordListenPorts({config_.listenPort});
    } catch (...) {
        lastError_ = recordFailure(FailureStep::other);
        log("ERROR: Failed to load configuration: " + *lastError_);
        return snapshot();
    }
    currentTarget_ = config_.target;
    lastError_.reset();
    reachability_.reset();
    flapWatch_.reset();
    // Without auto start, forwarding waits for the user; with it, it is wanted from now on,
    // also when a forwarder already listens or the auto start fails.
    forwardingWanted_ = config_.autoStart;
    lastPruneAt_.reset();
    pruneLogIfDue();
    log("Configuration loaded");
    for (const auto& warning : warnings) {
        log("WARNING: " + warning);
    }
    updateRuntimeStatus(probeListener());

    if (startIfConfigured && config_.autoStart && !probeListener().isSocat()) {
        log("Auto start enabled: starting forwarding service");
        return startForwarder();
    }
    return snapshot();
}

ServiceSnapshot ServiceController::start()
{
    forwardingWanted_ = true;
    return startForwarder();
}

ServiceSnapshot ServiceController::stop()
{
    forwardingWanted_ = false;
    // Nobody asked to reach the target any more: a later start begins a new account.
    reachability_.reset();
    return stopForwarder();
}

ServiceSnapshot ServiceController::restart()
{
    forwardingWanted_ = true;
    stopForwarder();
    return startForwarder();
}

ServiceSnapshot ServiceController::startForwarder(const std::optional<TargetEndpoint>& knownTarget)
{
    const auto runtime = probeListener();
    // A foreign forwarder does not skip the start: the manager replaces it with our own.
    if (isStartInProgress_ || runtime.kind() == SocatRuntimeStatus::Case::trackedSocat) {
        status_ = ServiceStatus::running;
        lastError_.reset();
        log("Start skipped: socat already running");
        return snapshot();
    }

    isStartInProgress_ = true;
    status_ = ServiceStatus::starting;
    try {
        auto target = knownTarget ? *knownTarget : resolveTargetWithFallbackLog("Start");
        if (!knownTarget) {
            target = judgeAnswer(target, config_.target, runtime.isSocat());
        }
        // socat is launched first: storing the target may wait for the disk, and the clients
        // wait for the port.
        std::int32_t pid = 0;
        try {
            pid = socatManager_->start(config_, target);
        } catch (...) {
            if (!knownTarget) {
                adoptTarget(target);
            }
            throw;
        }
        if (!knownTarget) {
            adoptTarget(target);
        }
        status_ = ServiceStatus::running;
        lastError_.reset();
        log("socat started [PID=" + std::to_string(pid) + "]: " + config_.listenHost + ":" +
            std::to_string(config_.listenPort) + " -> " + LogLineText::endpoint(target));
        // The start that launches a forwarder also asks whether its target answers.
        probeTarget();
    } catch (const LookupCancelled&) {
        // Nothing was launched; the service is where it was before the start.
        status_ = ServiceStatus::stopped;
        logCancelled("Start");
    } catch (const SocatManagerError& error) {
        if (error.kind() == SocatManagerError::Case::processAlreadyRunning) {
            status_ = ServiceStatus::running;
            lastError_.reset();
            log("Start skipped: socat already running");
        } else {
            status_ = ServiceStatus::failed;
            lastError_ = recordFailure(FailureStep::forwarderStart);
            log("ERROR: Failed to start service: " + *lastError_);
        }
    } catch (...) {
        status_ = ServiceStatus::failed;
        lastError_ = recordFailure(FailureStep::forwarderStart);
        log("ERROR: Failed to start service: " + *lastError_);
    }
    auto result = snapshot();
    isStartInProgress_ = false;
    return result;
}

ServiceSnapshot ServiceController::stopForwarder()
{
    status_ = ServiceStatus::stopping;
    const auto ownForwarder = socatManager_->trackedProcessIdentifier();
    try {
        const auto pids = socatManager_->stopProcesses(config_.listenHost, config_.listenPort);
        // Our own forwarder is reported stopped only once it is gone; one that ignored
        // SIGTERM was killed, and one that outlived even that is said to be there.
        using Outcome = SocatManager::TrackedStop::Outcome;
        if (const auto& ended = socatManager_->lastTrackedStop()) {
            const std::string pid = std::to_string(ended->pid);
            if (ended->outcome == Outcome::killed) {
                log("WARNING: socat [PID=" + pid + "] did not end on SIGTERM; ended it with SIGKILL");
            } else if (ended->outcome == Outcome::survived) {
                status_ = ServiceStatus::failed;
                lastError_ = "socat [PID=" + pid + "] is still running after SIGKILL";
                log("ERROR: Failed to stop service: " + *lastError_);
                return snapshot();
            }
        }
        status_ = ServiceStatus::stopped;
        lastError_.reset();
        log("socat stopped [PID=" + LogLineText::pids(pids) + "]");
    } catch (const SocatManagerError& error) {
        if (error.kind() == SocatManagerError::Case::noTrackedProcess) {
            status_ = ServiceStatus::stopped;
            lastError_.reset();
            log("socat already stopped");
        } else {
            status_ = ServiceStatus::failed;
            lastError_ = describeFailure();
            log("ERROR: Failed to stop service: " + *lastError_);
        }
    } catch (const ListenerSearchError&) {
        const auto& ended = socatManager_->lastTrackedStop();
        const bool ownGone = !ended || ended->outcome != SocatManager::TrackedStop::Outcome::survived;
        if (ownForwarder && !socatManager_->trackedProcessIdentifier() && ownGone) {
            // Our own forwarder was signalled before the search for other socat processes on
            // the port failed: the stop the user asked for happened, with a gap to report.
            status_ = ServiceStatus::stopped;
            lastError_.reset();
            log("socat stopped [PID=" + std::to_string(*ownForwarder) + "]");
            log("WARNING: Could not search for other socat processes on " + config_.listenHost + ":" +
                std::to_string(config_.listenPort) + ": " + describeFailure());
            return snapshot();
        }
        status_ = ServiceStatus::failed;
        lastError_ = recordFailure(FailureStep::other);
        log("ERROR: Failed to stop service: " + *lastError_);
    } catch (...) {
        status_ = ServiceStatus::failed;
        lastError_ = recordFailure(FailureStep::other);
        log("ERROR: Failed to stop service: " + *lastError_);
    }
    return snapshot();
}

void ServiceController::cancelCurrentLookup()
{
    ++cancelRequests_;
    targetResolver_->cancelCurrentLookup();
    if (targetProbe_) {
        targetProbe_->cancelInFlight();
    }
}

void ServiceController::logCancelled(const std::string& context)
{
    log(context + " cancelled: the target lookup was cancelled");
}

ServiceSnapshot ServiceController::snapshot()
{
    const auto runtime = probeListener();
    ServiceSnapshot result;
    result.status = status_;
    result.config = config_;
    result.currentTarget = currentTarget_;
    result.lastCheckAt = lastCheckAt_;
    result.lastError = lastError_;
    // Only a forwarder's pid is a forwarder's pid; an occupant is named by the runtime status.
    if (runtime.isSocat()) {
        result.processIdentifier = runtime.processIdentifier();
    }
    result.socatRuntimeStatus = runtime;
    // A kind belongs to the one error text it was found for; any other text has none.
    if (lastError_ && classifiedError_ && classifiedError_->first == *lastError_) {
        result.lastErrorKind = classifiedError_->second;
    }
    result.lookupFallback = lookupFallback_;
    result.lastSuccessfulLookupAt = lastSuccessfulLookupAt_;
    if (flapWatch_.inEpisode()) {
        result.flappingTargets = flapWatch_.recentTargets();
    }
    // Forwarded connections are those of a forwarder; another program's are not counted.
    if (runtime.isSocat()) {
        result.connections = countConnections(runtime.processIdentifier());
        // The target's account belongs to the forwarder that serves it.
        if (reachability_ && currentTarget_ && reachability_->target == *currentTarget_) {
            result.targetReachability = reachability_;
        }
    }
    return result;
}

std::optional<std::int64_t> ServiceController::countConnections(std::optional<std::int32_t> listener)
{
    try {
        return socatManager_->acceptedConnections(config_.listenHost, config_.listenPort, listener);
    } catch (...) {
        // An uncountable port shows as "unknown", never as a failed operation.
        return std::nullopt;
    }
}

SocatRuntimeStatus ServiceController::probeListener()
{
    try {
        return socatManager_->runtimeStatus(config_.listenHost, config_.listenPort);
    } catch (...) {
        // Nobody can be named on the port, so for the service state nobody listens.
        return SocatRuntimeStatus::notListening();
    }
}

void ServiceController::clearErrorUnlessOccupied(const SocatRuntimeStatus& runtime)
{
    lastError_.reset();
    // The occupant stays the reason the service cannot forward, whatever else went well.
    if (runtime.kind() == SocatRuntimeStatus::Case::occupiedByUnknownProcess) {
        updateRuntimeStatus(runtime);
    }
}

void ServiceController::updateRuntimeStatus(const SocatRuntimeStatus& runtime)
{
    switch (runtime.kind()) {
    case SocatRuntimeStatus::Case::trackedSocat:
    case SocatRuntimeStatus::Case::externalSocat:
        status_ = ServiceStatus::running;
        break;
    case SocatRuntimeStatus::Case::occupiedByUnknownProcess:
        // Another program on the port is a failure only for a forwarder that is wanted there.
        if (!forwardingWanted_) {
            if (status_ == ServiceStatus::running) {
                status_ = ServiceStatus::stopped;
            }
            break;
        }
        status_ = ServiceStatus::failed;
        lastError_ = "本地端口被 " + runtime.name() + " 占用 [PID=" + std::to_string(runtime.pid()) + "]";
        classifiedError_ = std::pair(*lastError_, std::optional(ServiceErrorKind::portOccupied));
        break;
    case SocatRuntimeStatus::Case::notListening:
        if (status_ == ServiceStatus::running) {
            status_ = ServiceStatus::stopped;
        }
        break;
    }
}

TargetEndpoint ServiceController::resolveTargetWithFallbackLog(const std::string& context)
{
    const auto cancelsBefore = cancelRequests_.load();
    try {
        auto target = targetResolver_->resolve(config_.discoveryURL);
        lastSuccessfulLookupAt_ = clock_();
        lookupFallback_.reset();
        return target;
    } catch (const LookupCancelled&) {
        // Quitting cancels the lookup to end the operation, not to have it carry on with
        // the cached target (and launch a forwarder the quit then has to stop).
        throw;
    } catch (...) {
        if (cancelRequests_.load() != cancelsBefore) {
            throw LookupCancelled("target lookup cancelled");
        }
        lookupFallback_.reset();
        if (!config_.target) {
            throw;
        }
        const auto failure = describeFailure();
        lookupFallback_ = TargetLookupFallback{
            failure, classifyFailure(std::current_exception(), FailureStep::targetLookup)};
        log("WARNING: " + context + " dynamic target lookup failed from " +
            config_.discoveryURL.redactedString() + ": " + failure + "; using cached target " +
            LogLineText::endpoint(*config_.target));
        return *config_.target;
    }
}

void ServiceController::logTargetChange(const std::optional<TargetEndpoint>& oldTarget,
                                        const TargetEndpoint& newTarget)
{
    if (oldTarget) {
        log("Target changed: " + LogLineText::endpoint(*oldTarget) + " -> " +
            LogLineText::endpoint(newTarget) + "; restarting forwarding service");
    }
}

void ServiceController::probeTarget()
{
    if (!targetProbe_ || !currentTarget_) {
        return;
    }
    const TargetEndpoint target = *currentTarget_;
    if (reachability_ && reachability_->target != target) {
        // A new target begins a new account.
        reachability_.reset();
    }
    const auto pace = std::chrono::seconds(std::max<std::int64_t>(config_.checkIntervalSeconds, 5));
    const auto limit = std::min<std::chrono::milliseconds>(targetProbeLimit, pace);
    const auto result = targetProbe_->probe(target.host(), target.port(), limit);
    if (result.cancelled()) {
        return;
    }
    if (!reachability_) {
        reachability_ = TargetReachability{target, true, 0, std::nullopt};
    }
    auto& account = *reachability_;
    if (result.connected()) {
        if (!account.reachable) {
            log("Target reachable again: " + LogLineText::endpoint(target));
        }
        account = TargetReachability{target, true, 0, std::nullopt};
        return;
    }
    ++account.failedProbes;
    account.lastFailure = result;
    const std::int64_t threshold = std::max<std::int64_t>(config_.failureThreshold, 1);
    if (account.reachable && account.failedProbes >= threshold) {
        account.reachable = false;
        log("ERROR: Target unreachable: " + LogLineText::endpoint(target) + " did not accept a connection (" +
            result.detail + ") in " + std::to_string(account.failedProbes) +
            " checks in a row; socat keeps listening");
    }
}

void ServiceController::adoptTarget(const TargetEndpoint& target)
{
    currentTarget_ = target;
    config_.target = target;
    config_.recordListenPorts({config_.listenPort});
    try {
        configStore_->save(config_);
    } catch (...) {
        // The target stays in use for this run; the next resolution writes it again.
    }
}

void ServiceController::pruneLogIfDue()
{
    const auto now = clock_();
    // A clock set back counts as due: the next prune must not wait for the old date.
    if (lastPruneAt_ && now >= *lastPruneAt_ && now - *lastPruneAt_ < prunePace) {
        return;
    }
    lastPruneAt_ = now;
    // Zero or fewer days would empty the log at every start; they keep everything instead.
    if (config_.logRetentionDays < 1) {
        return;
    }
    try {
        logManager_->prune(config_.logRetentionDays, now);
    } catch (...) {
        log("WARNING: Log retention could not be applied: " + describeFailure());
    }
}

void ServiceController::log(const std::string& message)
{
    try {
        logManager_->append(message, clock_());
    } catch (...) {
        // A log line that cannot be written never changes what the operation does.
    }
}

std::string ServiceController::recordFailure(FailureStep step)
{
    auto text = describeFailure();
    classifiedError_ = std::pair(text, classifyFailure(std::current_exception(), step));
    return text;
}

std::string ServiceController::describeFailure() const
{
    // HTTP client errors may quote the request URL; the user information must not reach the
    // log or the window.
    return config_.discoveryURL.withoutCredentials(describeCurrentException());
}

} // namespace BrevantCore
