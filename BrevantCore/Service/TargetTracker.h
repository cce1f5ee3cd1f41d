#pragma once

#include "BrevantCore/Models/TargetEndpoint.h"
#include "BrevantCore/Networking/DynamicTargetResolving.h"
#include "BrevantCore/Process/ConnectProbing.h"
#include "BrevantCore/Service/ConfigPersistence.h"
#include "BrevantCore/Service/ForwarderKey.h"
#include "BrevantCore/Service/ServiceLog.h"
#include "BrevantCore/Service/TargetFlapWatch.h"
#include "BrevantCore/Service/TargetLookupFallback.h"
#include "BrevantCore/Service/TargetReachability.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace BrevantCore {

// Where one forwarder's traffic goes: looks the target up at the forwarder's discovery URL,
// falls back to the stored target when the lookup fails, adopts a found target as the one
// stored, and asks the target itself whether it accepts connections. The target lives in the
// working configuration (ConfigPersistence); this class keeps only what the lookups and the
// probes taught: the fallback in use, the last success and the target's reachability.
//
// Not thread-safe, except cancelCurrentLookup.
class TargetTracker {
public:
    // `probe` null: targets are not probed and reachability() stays empty.
    TargetTracker(std::shared_ptr<DynamicTargetResolving> resolver, std::shared_ptr<ConnectProbing> probe,
                  ConfigPersistence& persistence, ForwarderKey key, const ServiceLog& log);

    // The longest a target probe may take; never longer than the check pace either.
    static constexpr std::chrono::milliseconds probeLimit{3000};

    // The stored target the forwarder is started on.
    std::optional<TargetEndpoint> current() const;

    // Looks the target up. On a failure with a stored target, logs a "WARNING: <context>
    // dynamic target lookup failed ..." line and returns the stored one; without one, raises
    // the lookup's error. Raises LookupCancelled when the lookup was cancelled under it.
    TargetEndpoint resolve(const std::string& context);
    // The target an operation goes on with after the lookup answered `answered`: the answer,
    // unless the server swings between targets while a forwarder runs on `inUse`, which
    // then stays until the server settles (logged once per episode). Without a running
    // forwarder there are no sessions to keep, and the answer starts a fresh history.
    TargetEndpoint judge(const TargetEndpoint& answered, const std::optional<TargetEndpoint>& inUse,
                         bool forwarderRuns);
    // Forgets the answers seen (a fresh configuration, another discovery server).
    void forgetAnswers() { flapWatch_.reset(); }
    // While the server swings: the targets it gave of late; else empty.
    std::vector<TargetEndpoint> flappingTargets() const
    {
        return flapWatch_.inEpisode() ? flapWatch_.recentTargets() : std::vector<TargetEndpoint>{};
    }
    // Stores `target` as the forwarder's target (see ConfigPersistence::adoptTarget).
    void adopt(const TargetEndpoint& target);
    // "Target changed: old -> new; restarting forwarding service" when there was an old one.
    void logChange(const std::optional<TargetEndpoint>& oldTarget, const TargetEndpoint& newTarget) const;

    // Connects to the stored target once and follows its reachability, logging when it becomes
    // unreachable (after failureThreshold failed probes in a row) and when it answers again. A
    // cancelled probe changes nothing.
    void probe();
    // What the probes found out about the target; forgotten at load, at the user's stop and
    // when the target changes.
    const std::optional<TargetReachability>& reachability() const { return reachability_; }
    void forgetReachability() { reachability_.reset(); }

    // Thread-safe: ends a lookup or probe in flight (quitting must not wait for a hung server).
    void cancelCurrentLookup();

    const std::optional<TargetLookupFallback>& fallback() const { return fallback_; }
    const std::optional<std::chrono::system_clock::time_point>& lastSuccessfulLookupAt() const
    {
        return lastSuccessfulLookupAt_;
    }

private:
    std::shared_ptr<DynamicTargetResolving> resolver_;
    std::shared_ptr<ConnectProbing> probe_;
    ConfigPersistence& persistence_;
    ForwarderKey key_;
    const ServiceLog& log_;
    // Counts cancelCurrentLookup calls (from any thread): a lookup that fails after the count
    // moved was cancelled, whatever the resolver raised for it.
    std::atomic<std::uint64_t> cancelRequests_{0};
    std::optional<TargetLookupFallback> fallback_;
    TargetFlapWatch flapWatch_;
    std::optional<std::chrono::system_clock::time_point> lastSuccessfulLookupAt_;
    std::optional<TargetReachability> reachability_;
};

} // namespace BrevantCore
