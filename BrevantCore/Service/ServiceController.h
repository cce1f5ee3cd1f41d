#pragma once

#include "BrevantCore/Config/ConfigStore.h"
#include "BrevantCore/Logging/LogManager.h"
#include "BrevantCore/Models/ForwarderConfig.h"
#include "BrevantCore/Models/ServiceStatus.h"
#include "BrevantCore/Models/TargetEndpoint.h"
#include "BrevantCore/Networking/DynamicTargetResolving.h"
#include "BrevantCore/Process/ConnectProbing.h"
#include "BrevantCore/Process/SocatManager.h"
#include "BrevantCore/Process/SocatRuntimeStatus.h"
#include "BrevantCore/Service/ServiceErrorKind.h"
#include "BrevantCore/Service/ServiceSnapshot.h"
#include "BrevantCore/Service/TargetFlapWatch.h"
#include "BrevantCore/Service/TargetLookupFallback.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace BrevantCore {

// The single place that decides what happens to the forwarding service: it keeps the
// working configuration and the service state, resolves the remote target, starts, stops
// and checks the forwarder, persists the configuration and writes every event to the
// service log. No operation raises: failures become the status, lastError and an
// "ERROR: " log line, and every operation but readLogs returns the snapshot taken at its end.
//
// While a forwarder listens, every check and every start that launches one also connects to
// the target (targetProbe, bounded by targetProbeLimit and the check pace): after
// failureThreshold failed probes in a row the snapshot says the target is unreachable, while
// socat keeps listening to forward again once it answers.
//
// Synchronous and not thread-safe: all operations are run one at a time by a SerialExecutor.
// A target lookup or probe blocks the operation that waits for it; only cancelCurrentLookup
// may be called from another thread meanwhile.
class ServiceController {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    ServiceController(std::shared_ptr<ConfigStore> configStore, std::shared_ptr<LogManager> logManager,
                      std::shared_ptr<DynamicTargetResolving> targetResolver,
                      std::shared_ptr<SocatManager> socatManager, std::shared_ptr<ConnectProbing> targetProbe,
                      Clock clock = std::chrono::system_clock::now);
    ServiceController(const ServiceController&) = delete;
    ServiceController& operator=(const ServiceController&) = delete;

    ServiceSnapshot load();
    // Loads (or creates) the configuration; with startIfConfigured and autoStart set, starts
    // forwarding unless a forwarder already listens.
    ServiceSnapshot load(bool startIfConfigured);
    // Persists an edited configuration and restarts a running forwarder when the listen
    // address, discovery URL or target changed.
    ServiceSnapshot saveConfig(const ForwarderConfig& newConfig);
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

    // The longest a target probe may take; never longer than the check pace either.
    static constexpr std::chrono::milliseconds targetProbeLimit{3000};
    static constexpr std::size_t logReadLimit = 524288;
    static constexpr std::chrono::hours prunePace{24};

private:
    // The operation's own line for a lookup cancelled under it, e.g. "Start cancelled: ...".
    void logCancelled(const std::string& context);
    ServiceSnapshot snapshot();
    // Start and stop without changing whether forwarding is wanted (checks and restarts).
    // A known target is used as it is, without a lookup.
    ServiceSnapshot startForwarder(const std::optional<TargetEndpoint>& knownTarget = std::nullopt);
    ServiceSnapshot stopForwarder();
    SocatRuntimeStatus probeListener();
    std::optional<std::int64_t> countConnections(std::optional<std::int32_t> listener);
    void updateRuntimeStatus(const SocatRuntimeStatus& runtime);
    // Forgets lastError after an operation went well, except an occupant's text while the
    // occupant is still on the port.
    void clearErrorUnlessOccupied(const SocatRuntimeStatus& runtime);
    TargetEndpoint resolveTargetWithFallbackLog(const std::string& context);
    void logTargetChange(const std::optional<TargetEndpoint>& oldTarget, const TargetEndpoint& newTarget);
    std::string checkResultLogLine();
    ServiceSnapshot restartAfterConfigChange(const ForwarderConfig& oldConfig);
    static bool requiresSocatRestart(const ForwarderConfig& oldConfig, const ForwarderConfig& newConfig);
    // Connects to the target in use once and follows its reachability, logging when it
    // becomes unreachable and when it answers again. A cancelled probe changes nothing.
    void probeTarget();
    // Stores a freshly resolved target as the one in use and persists it (a failed write is
    // ignored); raises when the listen port cannot be recorded.
    void adoptTarget(const TargetEndpoint& target);
    // The target an operation goes on with after the lookup answered `answered`: the answer,
    // unless the server swings between targets while a forwarder runs on `inUse`, which
    // then stays until the server settles (logged once per episode). Without a running
    // forwarder there are no sessions to keep, and the answer starts a fresh history.
    TargetEndpoint judgeAnswer(const TargetEndpoint& answered, const std::optional<TargetEndpoint>& inUse,
                               bool forwarderRuns);

    // Applies logRetentionDays to the log at load and then once a day, from the health checks;
    // on this worker, so a large log never holds up the window.
    void pruneLogIfDue();
    void log(const std::string& message);
    // The description of the exception being handled, without the discovery URL's credentials.
    std::string describeFailure() const;
    // describeFailure(), remembering the failure's kind for the snapshot.
    std::string recordFailure(FailureStep step);

    std::shared_ptr<ConfigStore> configStore_;
    std::shared_ptr<LogManager> logManager_;
    std::shared_ptr<DynamicTargetResolving> targetResolver_;
    std::shared_ptr<SocatManager> socatManager_;
    // Null: targets are not probed and the snapshot never says whether they answer.
    std::shared_ptr<ConnectProbing> targetProbe_;
    Clock clock_;

    ForwarderConfig config_ = ForwarderConfig::defaults();
    ServiceStatus status_ = ServiceStatus::stopped;
    std::optional<TargetEndpoint> currentTarget_;
    std::optional<std::chrono::system_clock::time_point> lastCheckAt_;
    std::optional<std::string> lastError_;
    bool isStartInProgress_ = false;
    // Counts cancelCurrentLookup calls (from any thread): a lookup that fails after the count
    // moved was cancelled, whatever the resolver raised for it. resolveTargetWithFallbackLog
    // then raises LookupCancelled, which every operation that looks up catches first.
    std::atomic<std::uint64_t> cancelRequests_{0};
    // Whether the user wants the forwarder running (in memory only): set by start, restart
    // and the auto start at load, cleared by stop and by load without auto start. Health
    // checks heal towards it.
    bool forwardingWanted_ = false;
    std::optional<std::chrono::system_clock::time_point> lastPruneAt_;
    // The last error text whose kind is known, with that kind.
    std::optional<std::pair<std::string, std::optional<ServiceErrorKind>>> classifiedError_;
    std::optional<TargetLookupFallback> lookupFallback_;
    TargetFlapWatch flapWatch_;
    std::optional<std::chrono::system_clock::time_point> lastSuccessfulLookupAt_;
    // What the probes found out about the target in use; forgotten at load, at the user's
    // stop and when the target changes.
    std::optional<TargetReachability> reachability_;
};

} // namespace BrevantCore
