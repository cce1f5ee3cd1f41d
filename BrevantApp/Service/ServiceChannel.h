#pragma once

#include "BrevantApp/Service/ControllerQueue.h"
#include "BrevantApp/Service/SnapshotOrigin.h"
#include "BrevantCore/Service/ServiceSnapshot.h"

#include <QObject>
#include <cstdint>
#include <functional>

namespace BrevantApp {

class LogPreview;
class ServiceState;

// The one way a controller result reaches the application. A call runs its operation on the
// controller's worker; back on the UI thread the channel applies the snapshot to the service
// state with its origin (ending the user operation it belongs to, if any), refreshes the log
// preview when the operation can have written to the log (everything but the quiet re-read
// of the port), tells everyone through snapshotApplied(), and then runs the caller's
// continuation, after the refreshed preview. Nothing else applies snapshots. UI thread only.
class ServiceChannel : public QObject {
    Q_OBJECT

public:
    using Then = std::function<void(const BrevantCore::ServiceSnapshot&)>;

    ServiceChannel(ControllerQueue& queue, ServiceState& state, LogPreview& logs, QObject* parent = nullptr);

    // Dropped (continuation and all) when context is gone by the time the result arrives, or
    // when the queue has been closed for quitting. userOperation: the state's operation
    // (beginOperation) that this call ends; 0 for none.
    void call(QObject* context, ControllerQueue::Operation operation, SnapshotOrigin origin, Then then = {},
              std::uint64_t userOperation = 0);

    // The last call, when quitting: the lookups end, the operation runs behind what is queued,
    // and the queue refuses everything after it. Its snapshot is not applied (the application
    // ends); done gets it while context lives.
    void close(QObject* context, ControllerQueue::Operation last, Then done);

    // Whether a snapshot of this origin comes from an operation that can write to the log.
    static bool writesLog(SnapshotOrigin origin) { return origin != SnapshotOrigin::refresh; }

signals:
    // Every snapshot applied, with where it came from, after the state has taken it.
    void snapshotApplied(const BrevantCore::ServiceSnapshot& snapshot, BrevantApp::SnapshotOrigin origin);

private:
    ControllerQueue& queue_;
    ServiceState& state_;
    LogPreview& logs_;
};

} // namespace BrevantApp
