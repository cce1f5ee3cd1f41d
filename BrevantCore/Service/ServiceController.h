#pragma once

#include "BrevantCore/Config/ConfigStore.h"
#include "BrevantCore/Logging/LogManager.h"
#include "BrevantCore/Models/ForwarderConfig.h"
#include "BrevantCore/Models/TargetEndpoint.h"
#include "BrevantCore/Networking/DynamicTargetResolving.h"
#include "BrevantCore/Process/ConnectProbing.h"
#include "BrevantCore/Process/SocatManager.h"
#include "BrevantCore/Service/ConfigPersistence.h"
#include "BrevantCore/Service/ForwarderKey.h"
#include "BrevantCore/Service/ForwarderSupervisor.h"
#include "BrevantCore/Service/ServiceLog.h"
#include "BrevantCore/Service/ServiceSnapshot.h"
#include "BrevantCore/Service/TargetTracker.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace BrevantCore {

// The single place that decides what happens to one forwarder of the service: it runs the
// user's and the health monitor's operations by asking the three parts that keep the state:
// the working configuration and its file (ConfigPersistence, shared by all forwarders), where
// the traffic goes (TargetTracker) and the forwarder itself (ForwarderSupervisor). No
// operation raises: failures become the status, lastError and an "ERROR: " log line, and
// every operation but readLogs returns the snapshot taken at its end.
//
// While a forwarder listens, every check and every start that launches one also connects to
// the target (see TargetTracker::probe): after failureThreshold failed probes in a row the
// snapshot says the target is unreachable, while socat keeps listening to forward again once
// it answers.
//
// Synchronous and not thread-safe: the operations of one controller are run one at a time by
// a SerialExecutor. Controllers of different forwarders run side by side, each on its own
// executor; they share only the configuration (which locks) and the log (which locks). A
// target lookup blocks the operation that waits for it; only cancelCurrentLookup may be
// called from another thread meanwhile.
class ServiceController {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // The first forwarder's controller, with a working configuration of its own.
    ServiceController(std::shared_ptr<ConfigStore> configStore, std::shared_ptr<LogManager> logManager,
                      std::shared_ptr<DynamicTargetResolving> targetResolver,
                      std::shared_ptr<SocatManager> socatManager, std::shared_ptr<ConnectProbing> targetProbe,
                      Clock clock = std::chrono::system_clock::now);
    // The controller of forwarder `key` on a working configuration shared with the others.
    // Each forwarder brings its own resolver and forwarder manager.
    ServiceController(std::shared_ptr<ConfigPersistence> persistence, ForwarderKey key,
                      std::shared_ptr<LogManager> logManager,
                      std::shared_ptr<DynamicTargetResolving> targetResolver,
                      std::shared_ptr<SocatManager> socatManager, std::shared_ptr<ConnectProbing> targetProbe,
                      Clock clock = std::chrono::system_clock::now);
    ServiceController(const ServiceController&) = delete;
    ServiceController& operator=(const ServiceController&) = delete;

    ServiceSnapshot load();
    // The first forwarder loads (or creates) the configuration; an additional one takes its
    // settings from the configuration already loaded. With startIfConfigured and autoStart
    // set, starts forwarding unless a forwarder already listens.
    ServiceSnapshot load(bool startIfConfigured);
    // The second half of load(true): starts forwarding when autoStart is set and no forwarder
    // listens yet. The application loads the first forwarder without it, so that the others
    // start at once, and then asks for it.
    ServiceSnapshot autoStartIfConfigured();
    // Persists an edited configuration and restarts a running forwarder when the listen
    // address, discovery URL or target changed.
    ServiceSnapshot saveConfig(const ForwarderConfig& newConfig);
    // Another forwarder's save has changed this forwarder's settings (from `oldSettings`):
    // restarts it on the new ones when it runs and its listen address or discovery URL
    // changed; a target it stored itself is no change. Writes nothing to the file.
    ServiceSnapshot applySavedConfig(const ForwarderConfig& oldSettings);
    // The user's check: re-resolves the target, restarts on a moved target, probes the target
    // of a listening forwarder, logs the result.
    ServiceSnapshot checkNow();
    // Re-reads who listens on the local port; logs nothing.
    ServiceSnapshot refreshRuntimeStatus();
    // The periodic check: like checkNow, and also brings back a forwarder that is wanted but
    // missing (from stopped or failed alike); never starts one that is not wanted. With
    // nothing wanted and no forwarder on the port there is nothing to look after: no lookup,
    // no failure, no log line; the status is stopped.
    ServiceSnapshot healthCheck();
    // Our forwarder `exitedPid` ended without a stop of ours. While forwarding is wanted and
    // that forwarder is still ours, logs it and starts a new one at once, on the target it
    // served (the next health check looks the target up as always). Anything else (stopped
    // meanwhile, already replaced, not wanted) leaves everything as it is and logs nothing.
    ServiceSnapshot reviveForwarder(std::int32_t exitedPid);
    // Collects the exit of our forwarder `exitedPid` that ended on its own, at once, so that
    // it does not linger as a zombie while its revival waits out a pause; the tracked slot
    // keeps it (the revival still knows it), and nothing else changes or is logged.
    void collectExitedForwarder(std::int32_t exitedPid);
    // The user's start, stop and restart; they also decide whether forwarding is wanted.
    ServiceSnapshot start();
    ServiceSnapshot stop();
    ServiceSnapshot restart();
    // The newest 512 KiB of the service log; empty when it cannot be read.
    std::string readLogs();
    ServiceSnapshot clearLogs();

    // Thread-safe: ends a target lookup or target probe in flight (quitting must not wait for
    // a hung server).
    void cancelCurrentLookup();

    const ForwarderKey& key() const { return key_; }
    const std::shared_ptr<ConfigPersistence>& persistence() const { return persistence_; }

    // The longest a target probe may take; never longer than the check pace either.
    static constexpr std::chrono::milliseconds targetProbeLimit = TargetTracker::probeLimit;
    static constexpr std::size_t logReadLimit = 524288;
    static constexpr std::chrono::hours prunePace{24};

private:
    ServiceSnapshot snapshot();
    std::string checkResultLogLine();
    ServiceSnapshot restartAfterConfigChange(const ForwarderConfig& oldConfig);
    static bool requiresSocatRestart(const ForwarderConfig& oldConfig, const ForwarderConfig& newConfig);

    // Applies logRetentionDays to the log at load and then once a day, from the health checks;
    // on this worker, so a large log never holds up the window. Only the first forwarder's
    // controller prunes: there is one log.
    void pruneLogIfDue();

    std::shared_ptr<ConfigPersistence> persistence_;
    ForwarderKey key_;
    ServiceLog log_;
    TargetTracker targets_;
    ForwarderSupervisor supervisor_;
    std::optional<std::chrono::system_clock::time_point> lastCheckAt_;
    std::optional<std::chrono::system_clock::time_point> lastPruneAt_;
};

} // namespace BrevantCore
