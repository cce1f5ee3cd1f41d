#pragma once

#include <cstddef>
#include <vector>

namespace BrevantBench {

// Measured values of one figure, in the unit the caller chose; order statistics for the
// table (medians and upper percentiles, since single runs on a shared machine are noisy).
class Samples {
public:
    void add(double value) { values_.push_back(value); }
    std::size_t size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }
    // Nearest-rank percentile, p in [0, 100]; 0 when there is nothing.
    double percentile(double p) const;
    double median() const { return percentile(50); }
    double max() const;
    const std::vector<double>& values() const { return values_; }

private:
    std::vector<double> values_;
};

} // namespace BrevantBench
