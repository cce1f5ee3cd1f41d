#pragma once

#include "BrevantCore/Service/RevivalBackoff.h"
#include "BrevantCore/Service/ServiceSnapshot.h"

#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>

namespace BrevantApp {

class ServiceChannel;

// Brings our forwarder back as soon as it ends on its own, instead of at the next health
// check: each end reported by the exit watch becomes the controller's reviveForwarder,
// queued like any other operation after the back-off's pause, its snapshot applied as a
// revival. Quitting ends it as it ends every other caller: the closed queue takes no revival.
// The controller decides whether the revival is still due (wanted, no stop meanwhile).
class ForwarderWatchdog : public QObject {
    Q_OBJECT

public:
    // `paceSeconds` is the health check's interval, the longest pause of the back-off.
    ForwarderWatchdog(ServiceChannel& channel, std::function<std::int64_t()> paceSeconds,
                      QObject* parent = nullptr);

    // Thread-safe (the exit watch calls it from its own thread): the forwarder `pid` ended.
    void forwarderExited(std::int32_t pid);

private:
    void schedule(std::int32_t pid);

    ServiceChannel& channel_;
    std::function<std::int64_t()> paceSeconds_;
    BrevantCore::RevivalBackoff backoff_;
};

} // namespace BrevantApp
