#include "BrevantApp/Service/ForwarderWatchdog.h"

#include "BrevantApp/Service/ServiceChannel.h"

#include "BrevantCore/Service/ServiceController.h"

#include <QMetaObject>
#include <QTimer>
#include <algorithm>

namespace BrevantApp {

ForwarderWatchdog::ForwarderWatchdog(ServiceChannel& channel, std::function<std::int64_t()> paceSeconds,
                                     QObject* parent)
    : QObject(parent), channel_(channel), paceSeconds_(std::move(paceSeconds))
{
}

void ForwarderWatchdog::forwarderExited(std::int32_t pid)
{
    QMetaObject::invokeMethod(
        this, [this, pid] { schedule(pid); }, Qt::QueuedConnection);
}

void ForwarderWatchdog::schedule(std::int32_t pid)
{
    const std::chrono::milliseconds pace(std::max<std::int64_t>(paceSeconds_(), 1) * 1000);
    const auto pause = backoff_.pauseAfterExit(BrevantCore::RevivalBackoff::Clock::now(), pace);
    const auto revive = [this, pid] {
        channel_.call(
            this,
            [pid](BrevantCore::ServiceController& controller) { return controller.reviveForwarder(pid); },
            SnapshotOrigin::revival);
    };
    if (pause.count() == 0) {
        revive();
        return;
    }
    // The ended forwarder is collected now, not when the pause is over: until then it would
    // be a zombie in the process table. The quiet re-read shows the port as it is meanwhile.
    channel_.call(
        this,
        [pid](BrevantCore::ServiceController& controller) {
            controller.collectExitedForwarder(pid);
            return controller.refreshRuntimeStatus();
        },
        SnapshotOrigin::refresh);
    QTimer::singleShot(pause, this, revive);
}

} // namespace BrevantApp
