#pragma once

#include "BrevantApp/Texts/DesktopNotification.h"
#include "BrevantCore/Models/TargetEndpoint.h"
#include "BrevantCore/Service/ServiceSnapshot.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace BrevantApp {

// Decides what the desktop is told, from the snapshots the service hands back. A failure
// is announced once the configured number of consecutive checks (failureThreshold) have
// failed, once per failure episode, and its recovery once; a fallback to the cached target
// the same way, and a target that stops answering (the controller has counted the failed
// probes already, so its first unreachable check is told) and answers again. A target move
// that ended the forwarder's sessions is told at once. Only checks (start-up, health checks,
// the user's check) count towards a threshold; the snapshots of the user's own actions only
// keep the policy up to date, since the user is looking at their outcome anyway. A discovery
// server that swings between targets is told once per episode. A plain class: no Qt
// objects, no timers.
class NotificationPolicy {
public:
    enum class Origin { check, action };

    struct Decision {
        std::vector<DesktopNotification> show;
        std::vector<NotificationKind> close;

        bool empty() const { return show.empty() && close.empty(); }
    };

    Decision observe(const BrevantCore::ServiceSnapshot& snapshot, Origin origin,
                     std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

private:
    void followForwarding(const BrevantCore::ServiceSnapshot& snapshot, std::int64_t threshold,
                          Decision& decision);
    void followReachability(const BrevantCore::ServiceSnapshot& snapshot, Decision& decision);
    void followFallback(const BrevantCore::ServiceSnapshot& snapshot, std::int64_t threshold,
                        std::chrono::system_clock::time_point now, Decision& decision);

    std::int64_t failedChecks_ = 0;
    bool failureAnnounced_ = false;
    std::int64_t fallbackChecks_ = 0;
    bool fallbackAnnounced_ = false;
    bool unreachableAnnounced_ = false;
    bool seenAny_ = false;
    std::optional<BrevantCore::TargetEndpoint> lastTarget_;
    bool forwarderWasListening_ = false;
    bool flappingAnnounced_ = false;
};

} // namespace BrevantApp
