#include "BrevantApp/Notify/NotificationPolicy.h"

#include "BrevantApp/Texts/NotificationTexts.h"

#include <algorithm>

namespace BrevantApp {

using BrevantCore::ServiceSnapshot;
using BrevantCore::ServiceStatus;

NotificationPolicy::Decision NotificationPolicy::observe(const ServiceSnapshot& snapshot, Origin origin,
                                                         std::chrono::system_clock::time_point now)
{
    Decision decision;
    // A threshold below one would never be reached; one failed check is the least there is.
    const std::int64_t threshold = std::max<std::int64_t>(snapshot.config.failureThreshold, 1);
    if (origin == Origin::check) {
        // The first snapshot only shows where things stand: nothing has moved yet.
        if (seenAny_ && lastTarget_ && snapshot.currentTarget && *lastTarget_ != *snapshot.currentTarget &&
            forwarderWasListening_) {
            decision.show.push_back(NotificationTexts::targetChanged(*lastTarget_, *snapshot.currentTarget));
        }
        if (!snapshot.flappingTargets.empty() && !flappingAnnounced_) {
            decision.show.push_back(NotificationTexts::targetFlapping(snapshot));
        }
        followForwarding(snapshot, threshold, decision);
        followReachability(snapshot, decision);
        followFallback(snapshot, threshold, now, decision);
    }
    flappingAnnounced_ = !snapshot.flappingTargets.empty() && (flappingAnnounced_ || origin == Origin::check);
    seenAny_ = true;
    lastTarget_ = snapshot.currentTarget;
    forwarderWasListening_ = snapshot.socatRuntimeStatus.isSocat();
    return decision;
}

void NotificationPolicy::followForwarding(const ServiceSnapshot& snapshot, std::int64_t threshold,
                                          Decision& decision)
{
    switch (snapshot.status) {
    case ServiceStatus::failed:
        ++failedChecks_;
        if (!failureAnnounced_ && failedChecks_ >= threshold) {
            failureAnnounced_ = true;
            decision.show.push_back(NotificationTexts::forwardingFailed(snapshot));
        }
        return;
    case ServiceStatus::running:
        if (failureAnnounced_) {
            decision.show.push_back(NotificationTexts::forwardingRestored(snapshot));
        }
        break;
    case ServiceStatus::stopped:
        // Stopped by the user: the failure is over without anything to celebrate.
        if (failureAnnounced_) {
            decision.close.push_back(NotificationKind::forwarding);
        }
        break;
    case ServiceStatus::starting:
    case ServiceStatus::stopping:
    case ServiceStatus::checking:
        // Passing states end no episode and count for none.
        return;
    }
    failedChecks_ = 0;
    failureAnnounced_ = false;
}

void NotificationPolicy::followReachability(const ServiceSnapshot& snapshot, Decision& decision)
{
    const auto& reachability = snapshot.targetReachability;
    if (snapshot.status == ServiceStatus::running && reachability && !reachability->reachable) {
        if (!unreachableAnnounced_) {
            unreachableAnnounced_ = true;
            decision.show.push_back(NotificationTexts::targetUnreachable(snapshot));
        }
        return;
    }
    // Passing states end no episode.
    if (snapshot.status == ServiceStatus::starting || snapshot.status == ServiceStatus::stopping ||
        snapshot.status == ServiceStatus::checking) {
        return;
    }
    if (unreachableAnnounced_) {
        if (snapshot.status == ServiceStatus::running && reachability && reachability->reachable) {
            decision.show.push_back(NotificationTexts::targetReachableAgain(snapshot));
        } else {
            // Stopped or failed otherwise: the bubble is out of date, and nothing answers yet.
            decision.close.push_back(NotificationKind::reachability);
        }
    }
    unreachableAnnounced_ = false;
}

void NotificationPolicy::followFallback(const ServiceSnapshot& snapshot, std::int64_t threshold,
                                        std::chrono::system_clock::time_point now, Decision& decision)
{
    if (snapshot.lookupFallback && snapshot.currentTarget) {
        ++fallbackChecks_;
        if (!fallbackAnnounced_ && fallbackChecks_ >= threshold) {
            fallbackAnnounced_ = true;
            decision.show.push_back(NotificationTexts::discoveryUnavailable(snapshot, now));
        }
        return;
    }
    // Discovery answers again: the warning is out of date, so it goes.
    if (fallbackAnnounced_) {
        decision.close.push_back(NotificationKind::discovery);
    }
    fallbackChecks_ = 0;
    fallbackAnnounced_ = false;
}

} // namespace BrevantApp
