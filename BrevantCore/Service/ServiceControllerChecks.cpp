// The checks of ServiceController: the user's check, the periodic health check and the quiet
// re-reading of the listener.
#include "BrevantCore/Service/ServiceController.h"

#include "BrevantCore/Service/LogLineText.h"

namespace BrevantCore {

ServiceSnapshot ServiceController::refreshRuntimeStatus()
{
    updateRuntimeStatus(probeListener());
    return snapshot();
}

ServiceSnapshot ServiceController::checkNow()
{
    status_ = ServiceStatus::checking;
    lastCheckAt_ = clock_();
    const auto runtime = probeListener();
    updateRuntimeStatus(runtime);

    bool targetMoved = false;
    std::optional<TargetEndpoint> previous;
    TargetEndpoint target("0.0.0.0", 1);
    try {
        target = resolveTargetWithFallbackLog("Check");
        // Read only now: the cached target is what the forwarder was started on.
        previous = config_.target;
        target = judgeAnswer(target, previous, runtime.isSocat());
        adoptTarget(target);
        clearErrorUnlessOccupied(runtime);
        log("Resolved target: " + LogLineText::endpoint(target));
        targetMoved = previous && *previous != target && runtime.isSocat();
    } catch (const LookupCancelled&) {
        status_ = probeListener().isSocat() ? ServiceStatus::running : ServiceStatus::stopped;
        logCancelled("Check");
        return snapshot();
    } catch (...) {
        lastError_ = recordFailure(FailureStep::targetLookup);
        status_ = ServiceStatus::failed;
        log("ERROR: Target resolution failed: " + *lastError_);
        log(checkResultLogLine());
        return snapshot();
    }

    if (targetMoved) {
        logTargetChange(previous, target);
        stopForwarder();
        // On the target this check resolved: a second lookup could answer otherwise.
        return startForwarder(target);
    }
    if (runtime.isSocat()) {
        probeTarget();
    }
    if (status_ == ServiceStatus::checking) {
        status_ = probeListener().isSocat() ? ServiceStatus::running : ServiceStatus::stopped;
    }
    log(checkResultLogLine());
    return snapshot();
}

ServiceSnapshot ServiceController::healthCheck()
{
    pruneLogIfDue();
    lastCheckAt_ = clock_();
    const auto runtime = probeListener();
    if (!forwardingWanted_ && !runtime.isSocat()) {
        // Nothing asked for and no forwarder to look after: a discovery server that is down
        // or a program on the port is nobody's failure until forwarding is wanted, and a
        // lookup would only load the server. The user's check still looks the target up.
        status_ = ServiceStatus::stopped;
        lastError_.reset();
        return snapshot();
    }
    updateRuntimeStatus(runtime);

    std::optional<TargetEndpoint> previous;
    TargetEndpoint target("0.0.0.0", 1);
    try {
        target = resolveTargetWithFallbackLog("Health check");
        previous = config_.target;
        target = judgeAnswer(target, previous, runtime.isSocat());
        adoptTarget(target);
        clearErrorUnlessOccupied(runtime);
    } catch (const LookupCancelled&) {
        // Neither a failure nor a reason to start anything.
        logCancelled("Health check");
        return snapshot();
    } catch (...) {
        status_ = ServiceStatus::failed;
        lastError_ = recordFailure(FailureStep::targetLookup);
        log("ERROR: Health check failed: " + *lastError_);
        return snapshot();
    }

    if (previous && *previous != target && runtime.isSocat()) {
        logTargetChange(previous, target);
        stopForwarder();
        return startForwarder(target);
    }
    if (runtime.isSocat()) {
        probeTarget();
        // A target that does not answer has its own lines, when it stops and when it answers.
        if (!reachability_ || reachability_->failedProbes == 0) {
            log("Health check passed");
        }
        return snapshot();
    }
    if (runtime.kind() == SocatRuntimeStatus::Case::notListening) {
        // From stopped and from failed alike: a start that failed earlier (discovery down,
        // socat missing) is tried again once per check until it works.
        log("Health check restarting missing listener");
        return startForwarder(target);
    }
    // Wanted, but another program holds the port: starting would fail the same way.
    log("ERROR: Health check failed: local port " + config_.listenHost + ":" +
        std::to_string(config_.listenPort) + " is held by " + runtime.logText());
    return snapshot();
}

ServiceSnapshot ServiceController::reviveForwarder(std::int32_t exitedPid)
{
    if (!forwardingWanted_ || socatManager_->trackedProcessIdentifier() != exitedPid ||
        socatManager_->hasRunningTrackedProcess()) {
        return snapshot();
    }
    log("socat exited unexpectedly [PID=" + std::to_string(exitedPid) + "]: starting it again");
    return startForwarder(currentTarget_);
}

void ServiceController::collectExitedForwarder(std::int32_t exitedPid)
{
    if (socatManager_->trackedProcessIdentifier() == exitedPid) {
        // Asking whether it runs reaps an ended child.
        static_cast<void>(socatManager_->hasRunningTrackedProcess());
    }
}

TargetEndpoint ServiceController::judgeAnswer(const TargetEndpoint& answered,
                                              const std::optional<TargetEndpoint>& inUse, bool forwarderRuns)
{
    if (lookupFallback_) {
        return answered; // the cached target: the server gave no answer to judge
    }
    if (!forwarderRuns || !inUse) {
        flapWatch_.reset();
        flapWatch_.observe(answered);
        return answered;
    }
    const auto verdict = flapWatch_.observe(answered);
    switch (verdict) {
    case TargetFlapWatch::Verdict::follow:
        return answered;
    case TargetFlapWatch::Verdict::settled:
        log("Discovery target settled on " + LogLineText::endpoint(answered));
        return answered;
    case TargetFlapWatch::Verdict::beganFlapping:
    case TargetFlapWatch::Verdict::flapping:
        break;
    }
    if (verdict == TargetFlapWatch::Verdict::beganFlapping) {
        std::string seen;
        for (const auto& target : flapWatch_.recentTargets()) {
            seen += (seen.empty() ? "" : ", ") + LogLineText::endpoint(target);
        }
        log("WARNING: Discovery target is flapping between " + seen + "; staying on " +
            LogLineText::endpoint(*inUse) + " until it settles");
    }
    return *inUse;
}

std::string ServiceController::checkResultLogLine()
{
    const auto runtime = probeListener();
    const auto pid = runtime.processIdentifier();
    return "Check result: status=" + serviceStatusName(status_) + ", listener=" + config_.listenHost + ":" +
           std::to_string(config_.listenPort) + ", socat=" + runtime.logText() +
           ", pid=" + (pid ? std::to_string(*pid) : std::string("none"));
}

} // namespace BrevantCore
