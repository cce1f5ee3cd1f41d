/*
 * Finds the target for one forwarder and watches whether it accepts connections. resolve asks the
 * server and records in fallback_ whether the stored target had to stand in; judge reads that
 * record, so it has to follow the resolve call whose result it is given. adopt hands the chosen
 * target to the configuration, from which current, resolve and probe read afresh at each call.
 * probe keeps its account in reachability_, apart from the lookups.
 */
#include "BrevantCore/Service/TargetTracker.h"

#include "BrevantCore/Networking/LookupCancelled.h"
#include "BrevantCore/Service/LogLineText.h"
#include "BrevantCore/Service/ServiceErrorKind.h"
#include "BrevantCore/Support/BrevantError.h"

#include <algorithm>

namespace BrevantCore {

// The persistence and the log are kept as references, so both must outlive the tracker.
TargetTracker::TargetTracker(std::shared_ptr<DynamicTargetResolving> resolver,
                             std::shared_ptr<ConnectProbing> probe, ConfigPersistence& persistence,
                             ForwarderKey key, const ServiceLog& log)
    : resolver_(std::move(resolver)), probe_(std::move(probe)), persistence_(persistence),
      key_(std::move(key)), log_(log)
{
}

std::optional<TargetEndpoint> TargetTracker::current() const
{
    const auto config = persistence_.forwarder(key_);
    return config ? config->target : std::nullopt;
}

TargetEndpoint TargetTracker::resolve(const std::string& context)
{
    const auto config = persistence_.forwarder(key_).value_or(ForwarderConfig::defaults());
    // Read before the lookup starts, so that a cancel at any moment during it shows as a
    // difference: 2 here and 3 in the handler means cancelled.
    const auto cancelsBefore = cancelRequests_.load();
    try {
        auto target = resolver_->resolve(config.discoveryURL);
        lastSuccessfulLookupAt_ = log_.now();
        fallback_.reset();
        return target;
    } catch (const LookupCancelled&) {
        // Quitting cancels the lookup to end the operation, not to have it carry on with
        // the cached target (and launch a forwarder the quit then has to stop).
        throw;
    } catch (...) {
        // The resolver may raise an ordinary error for a cancelled lookup; without this check it
        // would pass for a server failure and the cached target would be used.
        if (cancelRequests_.load() != cancelsBefore) {
            throw LookupCancelled("target lookup cancelled");
        }
        // Cleared before the check for a stored target, so that a rethrown error leaves no
        // fallback of an earlier lookup behind.
        fallback_.reset();
        if (!config.target) {
            throw;
        }
        // HTTP client errors may quote the request URL; its user information stays out.
        const auto failure = config.discoveryURL.withoutCredentials(describeCurrentException());
        fallback_ = TargetLookupFallback{
            failure, classifyFailure(std::current_exception(), FailureStep::targetLookup)};
        log_.write("WARNING: " + context + " dynamic target lookup failed from " +
                   config.discoveryURL.redactedString() + ": " + failure + "; using cached target " +
                   LogLineText::endpoint(*config.target));
        return *config.target;
    }
}

TargetEndpoint TargetTracker::judge(const TargetEndpoint& answered,
                                    const std::optional<TargetEndpoint>& inUse, bool forwarderRuns)
{
    if (fallback_) {
        return answered; // the cached target: the server gave no answer to judge
    }
    if (!forwarderRuns || !inUse) {
        // Seeds the history with this answer; on an empty history the verdict can only be follow.
        // With answers A, B, A on a running forwarder, B is then followed, the second A begins an
        // episode and the forwarder stays on B; two more A in a row settle it on A.
        flapWatch_.reset();
        flapWatch_.observe(answered);
        return answered;
    }
    const auto verdict = flapWatch_.observe(answered);
    switch (verdict) {
    case TargetFlapWatch::Verdict::follow:
        return answered;
    case TargetFlapWatch::Verdict::settled:
        log_.write("Discovery target settled on " + LogLineText::endpoint(answered));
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
        log_.write("WARNING: Discovery target is flapping between " + seen + "; staying on " +
                   LogLineText::endpoint(*inUse) + " until it settles");
    }
    return *inUse;
}

void TargetTracker::adopt(const TargetEndpoint& target)
{
    persistence_.adoptTarget(key_, target);
}

void TargetTracker::logChange(const std::optional<TargetEndpoint>& oldTarget,
                              const TargetEndpoint& newTarget) const
{
    if (oldTarget) {
        log_.write("Target changed: " + LogLineText::endpoint(*oldTarget) + " -> " +
                   LogLineText::endpoint(newTarget) + "; restarting forwarding service");
    }
}

void TargetTracker::probe()
{
    const auto config = persistence_.forwarder(key_);
    if (!probe_ || !config || !config->target) {
        return;
    }
    const TargetEndpoint target = *config->target;
    if (reachability_ && reachability_->target != target) {
        // A new target begins a new account.
        reachability_.reset();
    }
    // An interval of 2 is raised to 5 seconds, and the smaller of 3000 ms and 5000 ms gives a
    // limit of 3000 ms.
    const auto pace = std::chrono::seconds(std::max<std::int64_t>(config->checkIntervalSeconds, 5));
    const auto limit = std::min<std::chrono::milliseconds>(probeLimit, pace);
    const auto result = probe_->probe(target.host(), target.port(), limit);
    // A cancelled probe says nothing about the target, so it leaves before an account is opened or
    // a failure counted.
    if (result.cancelled()) {
        return;
    }
    if (!reachability_) {
        reachability_ = TargetReachability{target, true, 0, std::nullopt};
    }
    auto& account = *reachability_;
    if (result.connected()) {
        if (!account.reachable) {
            log_.write("Target reachable again: " + LogLineText::endpoint(target));
        }
        account = TargetReachability{target, true, 0, std::nullopt};
        return;
    }
    ++account.failedProbes;
    account.lastFailure = result;
    const std::int64_t threshold = std::max<std::int64_t>(config->failureThreshold, 1);
    // With a threshold of 3, failures 1 and 2 only count, and the third logs. The fourth still
    // counts but is not logged, because reachable is already false.
    if (account.reachable && account.failedProbes >= threshold) {
        account.reachable = false;
        log_.write("ERROR: Target unreachable: " + LogLineText::endpoint(target) +
                   " did not accept a connection (" + result.detail + ") in " +
                   std::to_string(account.failedProbes) + " checks in a row; socat keeps listening");
    }
}

void TargetTracker::cancelCurrentLookup()
{
    // Raised before the resolver is told, so that a lookup failing from this cancel already sees
    // the new count.
    ++cancelRequests_;
    resolver_->cancelCurrentLookup();
    if (probe_) {
        probe_->cancelInFlight();
    }
}

} // namespace BrevantCore
