/*
 * Measures the time between timer ticks against a steady clock.
 */
#include "bench/ui/GapProbe.h"

namespace BrevantBench {

GapProbe::GapProbe(QObject* parent) : QObject(parent)
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    connect(&timer_, &QTimer::timeout, this, &GapProbe::tick);
    // Set before the timer starts, so the first tick has a real starting point.
    last_ = std::chrono::steady_clock::now();
    timer_.start();
}

void GapProbe::reset()
{
    gaps_ = Samples();
    // Keeps time before the reset out of the new phase's first gap.
    last_ = std::chrono::steady_clock::now();
}

void GapProbe::tick()
{
    const auto now = std::chrono::steady_clock::now();
    gaps_.add(std::chrono::duration<double, std::milli>(now - last_).count());
    last_ = now;
}

} // namespace BrevantBench
