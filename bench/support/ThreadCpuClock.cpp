/*
 * Adds user and system time from two getrusage calls into one running total, so a cost is the
 * difference between two readings taken on the same thread.
 */
#include "bench/support/ThreadCpuClock.h"

#include <sys/resource.h>

namespace BrevantBench {

namespace {

double milliseconds(const timeval& value)
{
    // 2 s and 500000 µs give 2500.0.
    return static_cast<double>(value.tv_sec) * 1000.0 + static_cast<double>(value.tv_usec) / 1000.0;
}

} // namespace

double ThreadCpuClock::nowMs()
{
    rusage thread{};
    rusage children{};
    getrusage(RUSAGE_THREAD, &thread);
    getrusage(RUSAGE_CHILDREN, &children);
    return milliseconds(thread.ru_utime) + milliseconds(thread.ru_stime) + milliseconds(children.ru_utime) +
           milliseconds(children.ru_stime);
}

} // namespace BrevantBench
