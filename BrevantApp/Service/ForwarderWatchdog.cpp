#include "BrevantApp/Service/ForwarderWatchdog.h"

#include "BrevantApp/Service/ControllerQueue.h"

#include "BrevantCore/Service/ServiceController.h"

#include <QMetaObject>
#include <QTimer>
#include <algorithm>

namespace BrevantApp {

ForwarderWatchdog::ForwarderWatchdog(ControllerQueue& queue, Apply apply,
                                     std::function<std::int64_t()> paceSeconds, QObject* parent)
    : QObject(parent), queue_(queue), apply_(std::move(apply)), paceSeconds_(std::move(paceSeconds))
{
}

void ForwarderWatchdog::forwarderExited(std::int32_t pid)
{
    QMetaObject::invokeMethod(
        this, [this, pid] { schedule(pid); }, Qt::QueuedConnection);
}

void ForwarderWatchdog::stopForGood()
{
    ended_ = true;
}

void ForwarderWatchdog::schedule(std::int32_t pid)
{
    if (ended_) {
        return;
    }
    const std::chrono::milliseconds pace(std::max<std::int64_t>(paceSeconds_(), 1) * 1000);
    const auto pause = backoff_.pauseAfterExit(BrevantCore::RevivalBackoff::Clock::now(), pace);
    const auto revive = [this, pid] {
        if (ended_) {
            return;
        }
        queue_.run(
            this,
            [pid](BrevantCore::ServiceController& controller) { return controller.reviveForwarder(pid); },
            [this](const BrevantCore::ServiceSnapshot& snapshot) { apply_(snapshot); });
    };
    if (pause.count() == 0) {
        revive();
    } else {
        QTimer::singleShot(pause, this, revive);
    }
}

} // namespace BrevantApp
