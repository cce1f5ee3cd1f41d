/*
 * Carries each controller result through a fixed order: the state takes the snapshot,
 * snapshotApplied() goes out, the log is re-read where needed, and the caller's continuation runs.
 * Slots and continuations can therefore rely on the state being current.
 */
#include "BrevantApp/Service/ServiceChannel.h"

#include "BrevantApp/Service/LogPreview.h"
#include "BrevantApp/Service/ServiceState.h"

#include <QPointer>

namespace BrevantApp {

using BrevantCore::ServiceSnapshot;

ServiceChannel::ServiceChannel(ControllerQueue& queue, ServiceState& state, LogPreview& logs, QObject* parent)
    : QObject(parent), queue_(queue), state_(state), logs_(logs)
{
}

void ServiceChannel::call(QObject* context, ControllerQueue::Operation operation, SnapshotOrigin origin,
                          Then then, std::uint64_t userOperation)
{
    queue_.run(context, std::move(operation),
               [this, context = QPointer<QObject>(context), origin, then = std::move(then),
                userOperation](const ServiceSnapshot& snapshot) {
                   // A user operation is ended together with its snapshot; 0 marks calls such as
                   // health checks, which only apply theirs.
                   if (userOperation != 0) {
                       state_.endOperation(userOperation, &snapshot);
                   } else {
                       state_.apply(snapshot);
                   }
                   emit snapshotApplied(snapshot, origin);
                   // Once quitting has begun the application ends with the last stop, maybe
                   // before a log read queued behind it returns: the caller hears at once.
                   if (!writesLog(origin) || queue_.isClosed()) {
                       // A closed queue still gets the log read, but the continuation does not
                       // wait for it.
                       if (writesLog(origin)) {
                           logs_.refreshAfter(queue_);
                       }
                       if (then) {
                           then(snapshot);
                       }
                       return;
                   }
                   // The read runs with the log preview as its context, so the caller may be
                   // destroyed meanwhile; the QPointer then turns null and the continuation is
                   // skipped. The snapshot is captured by value because the reference need not
                   // last until then.
                   logs_.refreshAfter(queue_, [context, then, snapshot] {
                       if (then && context) {
                           then(snapshot);
                       }
                   });
               });
}

void ServiceChannel::close(QObject* context, ControllerQueue::Operation last, Then done)
{
    queue_.close(context, std::move(last), std::move(done));
}

} // namespace BrevantApp
