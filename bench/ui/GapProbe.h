#pragma once

#include "bench/support/Samples.h"

#include <QObject>
#include <QTimer>
#include <chrono>

namespace BrevantBench {

// A 1 ms precise repeating timer on the UI thread that records the gap between its ticks:
// any work that holds the UI thread shows up as a long gap.
class GapProbe : public QObject {
    Q_OBJECT

public:
    explicit GapProbe(QObject* parent = nullptr);

    // Starts a new phase: forgets the gaps so far.
    void reset();
    // Gaps of the phase in milliseconds.
    const Samples& gaps() const { return gaps_; }

private:
    void tick();

    QTimer timer_;
    Samples gaps_;
    std::chrono::steady_clock::time_point last_;
};

} // namespace BrevantBench
