#include "BrevantCore/Service/ServiceController.h"
#include "BrevantCore/Service/LogLineText.h"

#include "BrevantCore/Process/ListenerSearchError.h"
#include "BrevantCore/Process/SocatManagerError.h"
#include "BrevantCore/Support/BrevantError.h"

namespace BrevantCore {

ServiceController::ServiceController(std::shared_ptr<ConfigStore> configStore,
                                     std::shared_ptr<LogManager> logManager,
                                     std::shared_ptr<DynamicTargetResolving> targetResolver,
                                     std::shared_ptr<SocatManager> socatManager, Clock clock)
    : configStore_(std::move(configStore)), logManager_(std::move(logManager)),
      targetResolver_(std::move(targetResolver)), socatManager_(std::move(socatManager)),
      clock_(std::move(clock))
{
}

ServiceSnapshot ServiceController::load()
{
    return load(false);
}

ServiceSnapshot ServiceController::load(bool startIfConfigured)
{
    try {
        config_ = configStore_->load();
        config_.recordListenPorts({config_.listenPort});
    } catch (...) {
        lastError_ = recordFailure(FailureStep::other);
        log("ERROR: Failed to load configuration: " + *lastError_);
        return snapshot();
    }
    currentTarget_ = config_.target;
    lastError_.reset();
    // Without auto start, forwarding waits for the user; with it, it is wanted from now on,
    // also when a forwarder already listens or the auto start fails.
    forwardingWanted_ = config_.autoStart;
    lastPruneAt_.reset();
    pruneLogIfDue();
    log("Configuration loaded");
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
        const auto target = knownTarget ? *knownTarget : resolveTargetWithFallbackLog("Start");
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
    result.processIdentifier = runtime.processIdentifier();
    result.socatRuntimeStatus = runtime;
    // A kind belongs to the one error text it was found for; any other text has none.
    if (lastError_ && classifiedError_ && classifiedError_->first == *lastError_) {
        result.lastErrorKind = classifiedError_->second;
    }
    result.lookupFallback = lookupFallback_;
    result.lastSuccessfulLookupAt = lastSuccessfulLookupAt_;
    // Forwarded connections are those of a forwarder; another program's are not counted.
    if (runtime.isSocat()) {
        result.connections = countConnections(runtime.processIdentifier());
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
