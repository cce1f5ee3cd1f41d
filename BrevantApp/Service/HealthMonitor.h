#pragma once

#include "BrevantApp/Service/HealthMonitorScheduler.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>

namespace BrevantApp {

class ServiceChannel;
class ServiceState;

// The periodic health check: one interval after it starts, and again one interval after each
// pass has been applied, it runs the controller's health check, applies the snapshot and
// refreshes the log preview. The interval is read afresh for every pass (at least five
// seconds), so a changed interval sets the pace from the next pass on. UI thread only.
class HealthMonitor : public QObject {
    Q_OBJECT

public:
    static constexpr std::int64_t minimumIntervalSeconds = 5;

    // scheduler null: a precise single-shot QTimer.
    HealthMonitor(ServiceChannel& channel, ServiceState& state,
                  std::unique_ptr<HealthMonitorScheduler> scheduler, QObject* parent = nullptr);
    ~HealthMonitor() override;

    // Where the interval comes from; by default the saved configuration's.
    void setIntervalSource(std::function<std::int64_t()> seconds);

    // (Re)starts the monitor: a running one is replaced, never doubled.
    void start();
    // Cancels the pending pass; a pass already in the controller applies, then ends.
    void stop();
    // Stops it and refuses every later start (quitting: a check could start the forwarder
    // that quitting stops).
    void stopForGood();
    bool isRunning() const { return generation_ != 0; }

signals:
    // A pass has been applied, its log refresh included.
    void passFinished();

private:
    void schedule(std::uint64_t generation);
    void run(std::uint64_t generation);

    ServiceChannel& channel_;
    std::unique_ptr<HealthMonitorScheduler> scheduler_;
    std::function<std::int64_t()> intervalSeconds_;
    // 0 while stopped; every start takes a new number, so a pass of a replaced or stopped
    // monitor recognises itself and ends.
    std::uint64_t generation_ = 0;
    std::uint64_t lastGeneration_ = 0;
    bool ended_ = false;
};

} // namespace BrevantApp
