// The operations of ServiceController behind the settings and logs pages.
#include "BrevantCore/Service/LogLineText.h"
#include "BrevantCore/Service/ServiceController.h"

#include "BrevantCore/Process/ListenerSearchError.h"
#include "BrevantCore/Process/SocatManagerError.h"

namespace BrevantCore {

ServiceSnapshot ServiceController::saveConfig(const ForwarderConfig& newConfig)
{
    const auto old = config_;
    const bool wasRunning = probeListener().isSocat();

    auto updated = newConfig;
    try {
        auto ports = old.recentListenPorts;
        ports.push_back(old.listenPort);
        ports.push_back(newConfig.listenPort);
        updated.recordListenPorts(ports);
        configStore_->save(updated);
    } catch (...) {
        lastError_ = recordFailure(FailureStep::configurationSave);
        log("ERROR: Failed to save configuration: " + *lastError_);
        return snapshot();
    }

    if (!(old.discoveryURL == updated.discoveryURL)) {
        flapWatch_.reset(); // another server: its answers start a history of their own
    }
    config_ = updated;
    currentTarget_ = updated.target;
    lastError_.reset();
    log("Configuration saved");
    if (wasRunning && requiresSocatRestart(old, newConfig)) {
        log("Configuration changed while running: restarting socat");
        auto result = restartAfterConfigChange(old);
        // Restarted means a new forwarder runs on the new settings, not that one was asked for.
        result.forwarderRestarted =
            result.status == ServiceStatus::running && result.socatRuntimeStatus.isSocat();
        return result;
    }
    return snapshot();
}

bool ServiceController::requiresSocatRestart(const ForwarderConfig& oldConfig,
                                             const ForwarderConfig& newConfig)
{
    return oldConfig.listenHost != newConfig.listenHost || oldConfig.listenPort != newConfig.listenPort ||
           !(oldConfig.discoveryURL == newConfig.discoveryURL) || oldConfig.target != newConfig.target;
}

ServiceSnapshot ServiceController::restartAfterConfigChange(const ForwarderConfig& oldConfig)
{
    status_ = ServiceStatus::stopping;
    const auto ownForwarder = socatManager_->trackedProcessIdentifier();
    try {
        // The running forwarder listens where the old configuration said.
        const auto pids = socatManager_->stopProcesses(oldConfig.listenHost, oldConfig.listenPort);
        log("socat stopped for configuration change [PID=" + LogLineText::pids(pids) + "]");
    } catch (const SocatManagerError& error) {
        if (error.kind() != SocatManagerError::Case::noTrackedProcess) {
            status_ = ServiceStatus::failed;
            lastError_ = recordFailure(FailureStep::other);
            log("ERROR: Failed to stop old socat during configuration change: " + *lastError_);
            return snapshot();
        }
        log("socat already stopped for configuration change");
    } catch (const ListenerSearchError&) {
        if (!ownForwarder || socatManager_->trackedProcessIdentifier()) {
            status_ = ServiceStatus::failed;
            lastError_ = recordFailure(FailureStep::other);
            log("ERROR: Failed to stop old socat during configuration change: " + *lastError_);
            return snapshot();
        }
        // Our own forwarder went; only the search for others on the old port failed.
        log("socat stopped for configuration change [PID=" + std::to_string(*ownForwarder) + "]");
        log("WARNING: Could not search for other socat processes on " + oldConfig.listenHost + ":" +
            std::to_string(oldConfig.listenPort) + ": " + describeFailure());
    } catch (...) {
        status_ = ServiceStatus::failed;
        lastError_ = recordFailure(FailureStep::other);
        log("ERROR: Failed to stop old socat during configuration change: " + *lastError_);
        return snapshot();
    }
    return startForwarder();
}

std::string ServiceController::readLogs()
{
    try {
        return logManager_->readRecent(logReadLimit);
    } catch (...) {
        return {};
    }
}

ServiceSnapshot ServiceController::clearLogs()
{
    try {
        logManager_->clear();
        lastError_.reset();
    } catch (...) {
        lastError_ = recordFailure(FailureStep::other);
    }
    return snapshot();
}

} // namespace BrevantCore
