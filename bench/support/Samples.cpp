/*
 * Computes order statistics on demand, leaving the stored values in insertion order.
 */
#include "bench/support/Samples.h"

#include <algorithm>
#include <cmath>

namespace BrevantBench {

double Samples::percentile(double p) const
{
    if (values_.empty()) {
        return 0;
    }
    std::vector<double> sorted = values_;
    std::sort(sorted.begin(), sorted.end());
    // Four values at p = 50 give rank 2, index 1: the lower middle one, not an average. The clamp
    // lifts p = 0 to rank 1.
    const double rank = std::ceil(p / 100.0 * static_cast<double>(sorted.size()));
    const auto index =
        static_cast<std::size_t>(std::clamp(rank, 1.0, static_cast<double>(sorted.size()))) - 1;
    return sorted[index];
}

double Samples::max() const
{
    return values_.empty() ? 0 : *std::max_element(values_.begin(), values_.end());
}

} // namespace BrevantBench
