#pragma once

#include <cstdint>

namespace BrevantCore {

// Whether a process is stopped (SIGSTOP, SIGTSTP, a debugger). A stopped forwarder still
// holds its port, and the kernel still completes connections into its backlog, so a
// connect test takes it for a listener; yet it accepts and forwards nothing.
class ProcessRunState {
public:
    // From the state letter of /proc/<pid>/stat ("T" stopped, "t" stopped by a tracer);
    // false for a running process and for one that is gone.
    static bool isSuspended(std::int32_t processIdentifier);
};

} // namespace BrevantCore
