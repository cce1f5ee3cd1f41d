#pragma once

#include "BrevantCore/Process/ProcessActivityReading.h"

namespace BrevantCore {

// Reads the stamp from /proc/<pid>/schedstat: the time run, the time waited and the number of
// times the process was put on a CPU. One read of a few bytes; where the kernel keeps no such
// figures, /proc/<pid>/status's counts of context switches serve instead.
class SchedulerStatsActivity final : public ProcessActivityReading {
public:
    std::optional<std::string> stamp(std::int32_t processIdentifier) override;
};

} // namespace BrevantCore
