#pragma once

namespace BrevantBench {

// CPU time spent by the calling thread plus every child it has reaped (lsof runs), in
// milliseconds. The calling thread rather than the whole process, so that the loopback
// discovery and echo servers the benchmark runs on other threads are not charged to Quorel.
class ThreadCpuClock {
public:
    static double nowMs();
};

} // namespace BrevantBench
