// The operations of ServiceController behind the settings and logs pages.
#include "BrevantCore/Service/ServiceController.h"

namespace BrevantCore {

ServiceSnapshot ServiceController::saveConfig(const ForwarderConfig& newConfig)
{
    const auto old = supervisor_.settings();
    const bool wasRunning = supervisor_.probeListener().isSocat();

    try {
        auto updated = newConfig;
        auto ports = old.recentListenPorts;
        ports.push_back(old.listenPort);
        if (const auto edited = ConfigPersistence::viewOf(newConfig, key_)) {
            ports.push_back(edited->listenPort);
        }
        ConfigPersistence::recordListenPorts(updated, key_, ports);
        persistence_->save(std::move(updated));
    } catch (...) {
        log_.write("ERROR: Failed to save configuration: " +
                   supervisor_.recordFailure(FailureStep::configurationSave));
        return snapshot();
    }

    if (!(old.discoveryURL == supervisor_.settings().discoveryURL)) {
        targets_.forgetAnswers(); // another server: its answers start a history of their own
    }
    supervisor_.clearError();
    log_.write("Configuration saved");
    if (wasRunning && requiresSocatRestart(old, supervisor_.settings())) {
        log_.write("Configuration changed while running: restarting socat");
        return restartAfterConfigChange(old);
    }
    return snapshot();
}

ServiceSnapshot ServiceController::applySavedConfig(const ForwarderConfig& oldSettings)
{
    const auto now = supervisor_.settings();
    // The stored target is this forwarder's own: it stores what it discovers, and the file
    // with that target can be seen before this forwarder's own account of it. Only what the
    // settings set is a reason to restart.
    auto asSet = oldSettings;
    asSet.target = now.target;
    if (supervisor_.probeListener().isSocat() && requiresSocatRestart(asSet, now)) {
        log_.write("Configuration changed while running: restarting socat");
        return restartAfterConfigChange(oldSettings);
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
    if (supervisor_.stopForConfigChange(oldConfig)) {
        supervisor_.start();
    }
    auto result = snapshot();
    // Restarted means a new forwarder runs on the new settings, not that one was asked for.
    result.forwarderRestarted =
        result.status == ServiceStatus::running && result.socatRuntimeStatus.isSocat();
    return result;
}

std::string ServiceController::readLogs()
{
    try {
        return log_.manager().readRecent(logReadLimit);
    } catch (...) {
        return {};
    }
}

ServiceSnapshot ServiceController::clearLogs()
{
    try {
        log_.manager().clear();
        supervisor_.clearError();
    } catch (...) {
        supervisor_.recordFailure(FailureStep::other);
    }
    return snapshot();
}

} // namespace BrevantCore
