#include "BrevantCore/Service/ForwarderSupervisor.h"

#include "BrevantCore/Networking/LookupCancelled.h"
#include "BrevantCore/Process/ListenerSearchError.h"
#include "BrevantCore/Process/SocatManagerError.h"
#include "BrevantCore/Service/LogLineText.h"
#include "BrevantCore/Support/BrevantError.h"

namespace BrevantCore {

ForwarderSupervisor::ForwarderSupervisor(std::shared_ptr<SocatManager> socatManager,
                                         ConfigPersistence& persistence, ForwarderKey key,
                                         TargetTracker& targets, const ServiceLog& log)
    : socatManager_(std::move(socatManager)), persistence_(persistence), key_(std::move(key)),
      targets_(targets), log_(log)
{
}

ForwarderConfig ForwarderSupervisor::settings()
{
    if (auto current = persistence_.forwarder(key_)) {
        if (!key_.isFirst()) {
            lastSettings_ = current;
        }
        return std::move(*current);
    }
    return lastSettings_.value_or(ForwarderConfig::defaults());
}

bool ForwarderSupervisor::isConfigured()
{
    settings();
    return key_.isFirst() || lastSettings_.has_value();
}

std::optional<ServiceErrorKind> ForwarderSupervisor::lastErrorKind() const
{
    // A kind belongs to the one error text it was found for; any other text has none.
    if (lastError_ && classifiedError_ && classifiedError_->first == *lastError_) {
        return classifiedError_->second;
    }
    return std::nullopt;
}

std::string ForwarderSupervisor::describeFailure()
{
    // HTTP client errors may quote the request URL; the user information must not reach the
    // log or the window.
    return settings().discoveryURL.withoutCredentials(describeCurrentException());
}

std::string ForwarderSupervisor::recordFailure(FailureStep step)
{
    auto text = describeFailure();
    classifiedError_ = std::pair(text, classifyFailure(std::current_exception(), step));
    lastError_ = text;
    return text;
}

void ForwarderSupervisor::start(const std::optional<TargetEndpoint>& knownTarget)
{
    if (!isConfigured()) {
        status_ = ServiceStatus::failed;
        lastError_ = "forwarder \"" + key_.name() + "\" is not in the configuration";
        log_.write("ERROR: Failed to start service: " + *lastError_);
        return;
    }
    const auto runtime = probeListener();
    // A foreign forwarder does not skip the start: the manager replaces it with our own.
    if (isStartInProgress_ || runtime.kind() == SocatRuntimeStatus::Case::trackedSocat) {
        status_ = ServiceStatus::running;
        lastError_.reset();
        log_.write("Start skipped: socat already running");
        return;
    }

    isStartInProgress_ = true;
    status_ = ServiceStatus::starting;
    try {
        auto target = knownTarget ? *knownTarget : targets_.resolve("Start");
        if (!knownTarget) {
            target = targets_.judge(target, targets_.current(), runtime.isSocat());
        }
        const auto config = settings();
        // socat is launched first: storing the target may wait for the disk, and the clients
        // wait for the port.
        std::int32_t pid = 0;
        try {
            pid = socatManager_->start(config, target);
        } catch (...) {
            if (!knownTarget) {
                targets_.adopt(target);
            }
            throw;
        }
        if (!knownTarget) {
            targets_.adopt(target);
        }
        status_ = ServiceStatus::running;
        lastError_.reset();
        log_.write("socat started [PID=" + std::to_string(pid) + "]: " + config.listenHost + ":" +
                   std::to_string(config.listenPort) + " -> " + LogLineText::endpoint(target));
        // The start that launches a forwarder also asks whether its target answers.
        targets_.probe();
    } catch (const LookupCancelled&) {
        // Nothing was launched; the service is where it was before the start.
        status_ = ServiceStatus::stopped;
        log_.write("Start cancelled: the target lookup was cancelled");
    } catch (const SocatManagerError& error) {
        if (error.kind() == SocatManagerError::Case::processAlreadyRunning) {
            status_ = ServiceStatus::running;
            lastError_.reset();
            log_.write("Start skipped: socat already running");
        } else {
            status_ = ServiceStatus::failed;
            log_.write("ERROR: Failed to start service: " + recordFailure(FailureStep::forwarderStart));
        }
    } catch (...) {
        status_ = ServiceStatus::failed;
        log_.write("ERROR: Failed to start service: " + recordFailure(FailureStep::forwarderStart));
    }
    isStartInProgress_ = false;
}

void ForwarderSupervisor::stop()
{
    if (!isConfigured()) {
        status_ = ServiceStatus::stopped;
        return;
    }
    status_ = ServiceStatus::stopping;
    const auto config = settings();
    const auto ownForwarder = socatManager_->trackedProcessIdentifier();
    try {
        const auto pids = socatManager_->stopProcesses(config.listenHost, config.listenPort);
        // Our own forwarder is reported stopped only once it is gone; one that ignored
        // SIGTERM was killed, and one that outlived even that is said to be there.
        using Outcome = SocatManager::TrackedStop::Outcome;
        if (const auto& ended = socatManager_->lastTrackedStop()) {
            const std::string pid = std::to_string(ended->pid);
            if (ended->outcome == Outcome::killed) {
                log_.write("WARNING: socat [PID=" + pid + "] did not end on SIGTERM; ended it with SIGKILL");
            } else if (ended->outcome == Outcome::survived) {
                status_ = ServiceStatus::failed;
                lastError_ = "socat [PID=" + pid + "] is still running after SIGKILL";
                log_.write("ERROR: Failed to stop service: " + *lastError_);
                return;
            }
        }
        status_ = ServiceStatus::stopped;
        lastError_.reset();
        log_.write("socat stopped [PID=" + LogLineText::pids(pids) + "]");
    } catch (const SocatManagerError& error) {
        if (error.kind() == SocatManagerError::Case::noTrackedProcess) {
            status_ = ServiceStatus::stopped;
            lastError_.reset();
            log_.write("socat already stopped");
        } else {
            status_ = ServiceStatus::failed;
            lastError_ = describeFailure();
            log_.write("ERROR: Failed to stop service: " + *lastError_);
        }
    } catch (const ListenerSearchError&) {
        const auto& ended = socatManager_->lastTrackedStop();
        const bool ownGone = !ended || ended->outcome != SocatManager::TrackedStop::Outcome::survived;
        if (ownForwarder && !socatManager_->trackedProcessIdentifier() && ownGone) {
            // Our own forwarder was signalled before the search for other socat processes on
            // the port failed: the stop the user asked for happened, with a gap to report.
            status_ = ServiceStatus::stopped;
            lastError_.reset();
            log_.write("socat stopped [PID=" + std::to_string(*ownForwarder) + "]");
            logStopSearchGap(config);
            return;
        }
        status_ = ServiceStatus::failed;
        log_.write("ERROR: Failed to stop service: " + recordFailure(FailureStep::other));
    } catch (...) {
        status_ = ServiceStatus::failed;
        log_.write("ERROR: Failed to stop service: " + recordFailure(FailureStep::other));
    }
}

bool ForwarderSupervisor::stopForConfigChange(const ForwarderConfig& oldConfig)
{
    status_ = ServiceStatus::stopping;
    const auto ownForwarder = socatManager_->trackedProcessIdentifier();
    const auto failed = [this] {
        status_ = ServiceStatus::failed;
        log_.write("ERROR: Failed to stop old socat during configuration change: " +
                   recordFailure(FailureStep::other));
        return false;
    };
    try {
        // The running forwarder listens where the old configuration said.
        const auto pids = socatManager_->stopProcesses(oldConfig.listenHost, oldConfig.listenPort);
        log_.write("socat stopped for configuration change [PID=" + LogLineText::pids(pids) + "]");
    } catch (const SocatManagerError& error) {
        if (error.kind() != SocatManagerError::Case::noTrackedProcess) {
            return failed();
        }
        log_.write("socat already stopped for configuration change");
    } catch (const ListenerSearchError&) {
        if (!ownForwarder || socatManager_->trackedProcessIdentifier()) {
            return failed();
        }
        // Our own forwarder went; only the search for others on the old port failed.
        log_.write("socat stopped for configuration change [PID=" + std::to_string(*ownForwarder) + "]");
        logStopSearchGap(oldConfig);
    } catch (...) {
        return failed();
    }
    return true;
}

void ForwarderSupervisor::logStopSearchGap(const ForwarderConfig& config)
{
    log_.write("WARNING: Could not search for other socat processes on " + config.listenHost + ":" +
               std::to_string(config.listenPort) + ": " + describeFailure());
}

bool ForwarderSupervisor::shouldRevive(std::int32_t exitedPid) const
{
    return wanted_ && socatManager_->trackedProcessIdentifier() == exitedPid &&
           !socatManager_->hasRunningTrackedProcess();
}

void ForwarderSupervisor::collectExited(std::int32_t exitedPid)
{
    if (socatManager_->trackedProcessIdentifier() == exitedPid) {
        // Asking whether it runs reaps an ended child.
        static_cast<void>(socatManager_->hasRunningTrackedProcess());
    }
}

std::optional<std::int64_t> ForwarderSupervisor::countConnections(std::optional<std::int32_t> listener)
{
    if (!isConfigured()) {
        return std::nullopt;
    }
    const auto config = settings();
    try {
        return socatManager_->acceptedConnections(config.listenHost, config.listenPort, listener);
    } catch (...) {
        // An uncountable port shows as "unknown", never as a failed operation.
        return std::nullopt;
    }
}

SocatRuntimeStatus ForwarderSupervisor::probeListener()
{
    if (!isConfigured()) {
        return SocatRuntimeStatus::notListening();
    }
    const auto config = settings();
    try {
        return socatManager_->runtimeStatus(config.listenHost, config.listenPort);
    } catch (...) {
        // Nobody can be named on the port, so for the service state nobody listens.
        return SocatRuntimeStatus::notListening();
    }
}

void ForwarderSupervisor::clearErrorUnlessOccupied(const SocatRuntimeStatus& runtime)
{
    lastError_.reset();
    // The occupant stays the reason the service cannot forward, whatever else went well.
    if (runtime.kind() == SocatRuntimeStatus::Case::occupiedByUnknownProcess) {
        updateRuntimeStatus(runtime);
    }
}

void ForwarderSupervisor::updateRuntimeStatus(const SocatRuntimeStatus& runtime)
{
    switch (runtime.kind()) {
    case SocatRuntimeStatus::Case::trackedSocat:
    case SocatRuntimeStatus::Case::externalSocat:
        status_ = ServiceStatus::running;
        break;
    case SocatRuntimeStatus::Case::occupiedByUnknownProcess:
        // Another program on the port is a failure only for a forwarder that is wanted there.
        if (!wanted_) {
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

} // namespace BrevantCore
