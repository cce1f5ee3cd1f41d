// The checks of ServiceController: the user's check, the periodic health check and the quiet
// re-reading of the listener.
#include "BrevantCore/Service/ServiceController.h"

#include "BrevantCore/Networking/LookupCancelled.h"
#include "BrevantCore/Service/LogLineText.h"

namespace BrevantCore {

ServiceSnapshot ServiceController::refreshRuntimeStatus()
{
    supervisor_.updateRuntimeStatus(supervisor_.probeListener());
    return snapshot();
}

ServiceSnapshot ServiceController::checkNow()
{
    supervisor_.setStatus(ServiceStatus::checking);
    lastCheckAt_ = log_.now();
    const auto runtime = supervisor_.probeListener();
    supervisor_.updateRuntimeStatus(runtime);

    bool targetMoved = false;
    std::optional<TargetEndpoint> previous;
    TargetEndpoint target("0.0.0.0", 1);
    try {
        target = targets_.resolve("Check");
        // Read only now: the cached target is what the forwarder was started on.
        previous = targets_.current();
        target = targets_.judge(target, previous, runtime.isSocat());
        targets_.adopt(target);
        supervisor_.clearErrorUnlessOccupied(runtime);
        log_.write("Resolved target: " + LogLineText::endpoint(target));
        targetMoved = previous && *previous != target && runtime.isSocat();
    } catch (const LookupCancelled&) {
        supervisor_.setStatus(supervisor_.probeListener().isSocat() ? ServiceStatus::running
                                                                    : ServiceStatus::stopped);
        log_.write("Check cancelled: the target lookup was cancelled");
        return snapshot();
    } catch (...) {
        const auto failure = supervisor_.recordFailure(FailureStep::targetLookup);
        supervisor_.setStatus(ServiceStatus::failed);
        log_.write("ERROR: Target resolution failed: " + failure);
        log_.write(checkResultLogLine());
        return snapshot();
    }

    if (targetMoved) {
        targets_.logChange(previous, target);
        supervisor_.stop();
        // On the target this check resolved: a second lookup could answer otherwise.
        supervisor_.start(target);
        return snapshot();
    }
    if (runtime.isSocat()) {
        targets_.probe();
    }
    if (supervisor_.status() == ServiceStatus::checking) {
        supervisor_.setStatus(supervisor_.probeListener().isSocat() ? ServiceStatus::running
                                                                    : ServiceStatus::stopped);
    }
    log_.write(checkResultLogLine());
    return snapshot();
}

ServiceSnapshot ServiceController::healthCheck()
{
    pruneLogIfDue();
    lastCheckAt_ = log_.now();
    const auto runtime = supervisor_.probeListener();
    if (!supervisor_.isWanted() && !runtime.isSocat()) {
        // Nothing asked for and no forwarder to look after: a discovery server that is down
        // or a program on the port is nobody's failure until forwarding is wanted, and a
        // lookup would only load the server. The user's check still looks the target up.
        supervisor_.setStatus(ServiceStatus::stopped);
        supervisor_.clearError();
        return snapshot();
    }
    supervisor_.updateRuntimeStatus(runtime);

    std::optional<TargetEndpoint> previous;
    TargetEndpoint target("0.0.0.0", 1);
    try {
        target = targets_.resolve("Health check");
        previous = targets_.current();
        target = targets_.judge(target, previous, runtime.isSocat());
        targets_.adopt(target);
        supervisor_.clearErrorUnlessOccupied(runtime);
    } catch (const LookupCancelled&) {
        // Neither a failure nor a reason to start anything.
        log_.write("Health check cancelled: the target lookup was cancelled");
        return snapshot();
    } catch (...) {
        supervisor_.setStatus(ServiceStatus::failed);
        log_.write("ERROR: Health check failed: " + supervisor_.recordFailure(FailureStep::targetLookup));
        return snapshot();
    }

    if (previous && *previous != target && runtime.isSocat()) {
        targets_.logChange(previous, target);
        supervisor_.stop();
        supervisor_.start(target);
        return snapshot();
    }
    if (runtime.isSocat()) {
        targets_.probe();
        // A target that does not answer has its own lines, when it stops and when it answers.
        if (!targets_.reachability() || targets_.reachability()->failedProbes == 0) {
            log_.write("Health check passed");
        }
        return snapshot();
    }
    if (runtime.kind() == SocatRuntimeStatus::Case::notListening) {
        // From stopped and from failed alike: a start that failed earlier (discovery down,
        // socat missing) is tried again once per check until it works.
        log_.write("Health check restarting missing listener");
        supervisor_.start(target);
        return snapshot();
    }
    // Wanted, but another program holds the port: starting would fail the same way.
    const auto config = supervisor_.settings();
    log_.write("ERROR: Health check failed: local port " + config.listenHost + ":" +
               std::to_string(config.listenPort) + " is held by " + runtime.logText());
    return snapshot();
}

void ServiceController::collectExitedForwarder(std::int32_t exitedPid)
{
    supervisor_.collectExited(exitedPid);
}

std::string ServiceController::checkResultLogLine()
{
    const auto runtime = supervisor_.probeListener();
    const auto pid = runtime.processIdentifier();
    const auto config = supervisor_.settings();
    return "Check result: status=" + serviceStatusName(supervisor_.status()) +
           ", listener=" + config.listenHost + ":" + std::to_string(config.listenPort) +
           ", socat=" + runtime.logText() + ", pid=" + (pid ? std::to_string(*pid) : std::string("none"));
}

} // namespace BrevantCore
