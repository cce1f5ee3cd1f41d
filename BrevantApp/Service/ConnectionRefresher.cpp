/*
 * Ties a repeating timer to the window's show and hide events; each tick queues one port re-read
 * through the channel unless the previous one is still pending.
 */
#include "BrevantApp/Service/ConnectionRefresher.h"

#include "BrevantApp/Service/ServiceChannel.h"
#include "BrevantCore/Service/ServiceController.h"

#include <QEvent>

namespace BrevantApp {

ConnectionRefresher::ConnectionRefresher(ServiceChannel& channel, QObject* window)
    : QObject(window), channel_(channel)
{
    timer_.setInterval(intervalMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &ConnectionRefresher::refresh);
    window->installEventFilter(this);
}

bool ConnectionRefresher::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        // The first re-read comes one full interval, 2000 ms, after the window is shown.
        timer_.start();
    } else if (event->type() == QEvent::Hide) {
        timer_.stop();
    }
    // The event is not consumed, so the window still handles its own showing and hiding.
    return QObject::eventFilter(watched, event);
}

void ConnectionRefresher::refresh()
{
    if (inFlight_) {
        return;
    }
    inFlight_ = true;
    // Only the port re-read: never a check, so never a step towards telling a failure.
    channel_.call(
        this, [](BrevantCore::ServiceController& controller) { return controller.refreshRuntimeStatus(); },
        SnapshotOrigin::refresh, [this](const BrevantCore::ServiceSnapshot&) { inFlight_ = false; });
}

} // namespace BrevantApp
