#pragma once

#include "bench/support/Samples.h"

#include <optional>
#include <string>

namespace BrevantBench {

// One line of the results table, written to standard output as a JSON object so that
// bench/run can gather the rows of every program into one table. Everything else a
// benchmark prints goes to standard error.
struct ResultRow {
    std::string section;
    std::string figure;
    std::string unit;
    double median = 0;
    std::optional<double> p90;
    // The figure divided by its floor measured in the same run.
    std::optional<double> ratio;
    std::string goal;
    // "yes", "no" or empty when the figure has no goal.
    std::string met;
    std::string note;

    static ResultRow fromSamples(std::string section, std::string figure, std::string unit,
                                 const Samples& samples, bool withP90 = true);
    void print() const;
};

} // namespace BrevantBench
