#pragma once

namespace BrevantApp {

// Where a snapshot comes from. Only start-up, health checks and revivals (a forwarder that
// ended on its own, started again) are checks: they alone count towards a failure threshold.
// The snapshots of the user's own actions and saves only keep the count up to date; the
// window's quiet re-reading of the port counts for nothing.
enum class SnapshotOrigin { startUp, check, revival, refresh, userAction, save };

inline bool isCheck(SnapshotOrigin origin)
{
    return origin == SnapshotOrigin::startUp || origin == SnapshotOrigin::check ||
           origin == SnapshotOrigin::revival;
}

} // namespace BrevantApp
