#include "BrevantApp/Service/ConnectionRefresher.h"

#include "BrevantApp/Service/ControllerQueue.h"
#include "BrevantApp/Service/ServiceState.h"
#include "BrevantCore/Service/ServiceController.h"

#include <QEvent>

namespace BrevantApp {

ConnectionRefresher::ConnectionRefresher(ControllerQueue& queue, ServiceState& state, QObject* window)
    : QObject(window), queue_(queue), state_(state)
{
    timer_.setInterval(intervalMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &ConnectionRefresher::refresh);
    window->installEventFilter(this);
}

bool ConnectionRefresher::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        timer_.start();
    } else if (event->type() == QEvent::Hide) {
        timer_.stop();
    }
    return QObject::eventFilter(watched, event);
}

void ConnectionRefresher::refresh()
{
    if (inFlight_) {
        return;
    }
    inFlight_ = true;
    queue_.run(
        this, [](BrevantCore::ServiceController& controller) { return controller.refreshRuntimeStatus(); },
        [this](const BrevantCore::ServiceSnapshot& snapshot) {
            inFlight_ = false;
            // Only the port re-read: never a check, so never a step towards telling a failure.
            state_.apply(snapshot, SnapshotOrigin::refresh);
        });
}

} // namespace BrevantApp
