#pragma once

#include "BrevantCore/Service/ServiceSnapshot.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

namespace BrevantCore {
class SerialExecutor;
class ServiceController;
} // namespace BrevantCore

namespace BrevantApp {

// Runs service controller operations one at a time on the controller's own worker thread
// and hands each result back to the UI thread. A continuation is bound to a context object
// living on the UI thread: when that object is gone by the time the result arrives, the
// continuation is dropped. The UI thread never waits for the controller.
class ControllerQueue {
public:
    using Operation = std::function<BrevantCore::ServiceSnapshot(BrevantCore::ServiceController&)>;
    using SnapshotHandler = std::function<void(const BrevantCore::ServiceSnapshot&)>;

    // Must be created on the UI thread.
    explicit ControllerQueue(std::shared_ptr<BrevantCore::ServiceController> controller);
    // Lets the operations already queued finish, then ends the worker.
    ~ControllerQueue();
    ControllerQueue(const ControllerQueue&) = delete;
    ControllerQueue& operator=(const ControllerQueue&) = delete;

    // Queues operation; done runs on the UI thread with its snapshot while context lives.
    void run(QObject* context, Operation operation, SnapshotHandler done);
    // Reads the service log through the controller; done gets the text (empty when unreadable).
    void readLogs(QObject* context, std::function<void(QString)> done);
    // Ends a target lookup in flight at once; safe to call while an operation runs.
    void cancelCurrentLookup();
    // Drains the queue and ends the worker; later operations are dropped. Idempotent.
    void shutdown();

    const std::shared_ptr<BrevantCore::ServiceController>& controller() const { return controller_; }

private:
    void deliver(const QPointer<QObject>& context, std::function<void()> continuation);

    std::shared_ptr<BrevantCore::ServiceController> controller_;
    // Lives on the UI thread and outlives the worker, so the worker can always post to it.
    std::unique_ptr<QObject> relay_;
    std::unique_ptr<BrevantCore::SerialExecutor> executor_;
};

} // namespace BrevantApp
