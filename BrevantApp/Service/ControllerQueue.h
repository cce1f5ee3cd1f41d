#pragma once

#include "BrevantCore/Service/ServiceSnapshot.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace BrevantCore {
class SerialExecutor;
class ServiceController;
} // namespace BrevantCore

namespace BrevantApp {

// Runs service controller operations one at a time on the controller's own worker thread
// and hands each result back to the UI thread. A continuation is bound to a context object
// living on the UI thread: when that object is gone by the time the result arrives, the
// continuation is dropped. The UI thread never waits for the controller. Closing it for
// quitting queues one last operation and refuses every later one, so nothing that a
// continuation still wants to do (start after a save, say) runs after quit's stop.
class ControllerQueue {
public:
    using Operation = std::function<BrevantCore::ServiceSnapshot(BrevantCore::ServiceController&)>;
    using SnapshotHandler = std::function<void(const BrevantCore::ServiceSnapshot&)>;

    // Must be created on the UI thread. endLookups ends the lookup in flight and refuses later
    // ones (called when the queue closes); null: the controller's cancelCurrentLookup.
    explicit ControllerQueue(std::shared_ptr<BrevantCore::ServiceController> controller,
                             std::function<void()> endLookups = {});
    // Lets the operations already queued finish, then ends the worker.
    ~ControllerQueue();
    ControllerQueue(const ControllerQueue&) = delete;
    ControllerQueue& operator=(const ControllerQueue&) = delete;

    // Queues operation; done runs on the UI thread with its snapshot while context lives.
    // Dropped without running once the queue is closed.
    void run(QObject* context, Operation operation, SnapshotHandler done);
    // Reads the service log through the controller; done gets the text (empty when unreadable).
    // Allowed after close as well: a read changes nothing.
    void readLogs(QObject* context, std::function<void(QString)> done);
    // Ends the lookups (see the constructor), queues last as the final operation behind what
    // is already queued, and refuses everything after it. Only the first call counts.
    void close(QObject* context, Operation last, SnapshotHandler done);
    // Whether close() has been called.
    bool isClosed() const { return closed_; }
    // Drains the queue and ends the worker; later operations are dropped. Idempotent.
    void shutdown();

    const std::shared_ptr<BrevantCore::ServiceController>& controller() const { return controller_; }
    // When the operation the worker runs now began; nothing while it is idle.
    std::optional<std::chrono::steady_clock::time_point> workerBusySince() const;

private:
    void deliver(const QPointer<QObject>& context, std::function<void()> continuation);

    void post(QObject* context, Operation operation, SnapshotHandler done);

    std::shared_ptr<BrevantCore::ServiceController> controller_;
    std::function<void()> endLookups_;
    bool closed_ = false;
    // Lives on the UI thread and outlives the worker, so the worker can always post to it.
    std::unique_ptr<QObject> relay_;
    std::unique_ptr<BrevantCore::SerialExecutor> executor_;
};

} // namespace BrevantApp
