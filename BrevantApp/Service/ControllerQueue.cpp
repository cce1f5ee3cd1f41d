#include "BrevantApp/Service/ControllerQueue.h"

#include "BrevantCore/Service/SerialExecutor.h"
#include "BrevantCore/Service/ServiceController.h"
#include "BrevantCore/Support/BrevantError.h"

#include <QMetaObject>

namespace BrevantApp {

using BrevantCore::ServiceController;
using BrevantCore::ServiceSnapshot;

ControllerQueue::ControllerQueue(std::shared_ptr<ServiceController> controller,
                                 std::function<void()> endLookups)
    : controller_(std::move(controller)), endLookups_(std::move(endLookups)),
      relay_(std::make_unique<QObject>()), executor_(std::make_unique<BrevantCore::SerialExecutor>())
{
}

ControllerQueue::~ControllerQueue()
{
    // The worker must be gone before the relay it posts to.
    shutdown();
}

std::optional<std::chrono::steady_clock::time_point> ControllerQueue::workerBusySince() const
{
    return executor_->runningSince();
}

void ControllerQueue::shutdown()
{
    executor_->shutdown();
}

void ControllerQueue::close(QObject* context, Operation last, SnapshotHandler done)
{
    if (closed_) {
        return;
    }
    closed_ = true;
    if (endLookups_) {
        endLookups_();
    } else {
        controller_->cancelCurrentLookup();
    }
    post(context, std::move(last), std::move(done));
}

void ControllerQueue::deliver(const QPointer<QObject>& guard, std::function<void()> continuation)
{
    // Runs on the worker. The guard is only dereferenced on the UI thread, where its object lives.
    QMetaObject::invokeMethod(
        relay_.get(),
        [guard, continuation = std::move(continuation)] {
            if (guard) {
                continuation();
            }
        },
        Qt::QueuedConnection);
}

void ControllerQueue::run(QObject* context, Operation operation, SnapshotHandler done)
{
    if (!closed_) {
        post(context, std::move(operation), std::move(done));
    }
}

void ControllerQueue::post(QObject* context, Operation operation, SnapshotHandler done)
{
    QPointer<QObject> guard(context);
    executor_->post([this, guard, operation = std::move(operation), done = std::move(done)] {
        ServiceSnapshot snapshot;
        try {
            snapshot = operation(*controller_);
        } catch (...) {
            // The controller reports its failures in the snapshot; should one escape all the
            // same, the waiting task (quitting above all) must still go on.
            snapshot.status = BrevantCore::ServiceStatus::failed;
            snapshot.lastError = BrevantCore::describeCurrentException();
        }
        deliver(guard, [done, snapshot] { done(snapshot); });
    });
}

void ControllerQueue::readLogs(QObject* context, std::function<void(QString)> done)
{
    // Still allowed once closed: reading the log changes nothing.
    QPointer<QObject> guard(context);
    executor_->post([this, guard, done = std::move(done)] {
        std::string text;
        try {
            text = controller_->readLogs();
        } catch (...) {
            text.clear();
        }
        deliver(guard, [done, log = QString::fromStdString(text)] { done(log); });
    });
}

} // namespace BrevantApp
