#pragma once

#include <cstdint>
#include <sys/types.h>

namespace BrevantCore {

// Tells whether one process holds a listening TCP socket on a local port, from the kernel's
// socket table (sock_diag, or the /proc text tables where that is missing) and the
// process's descriptors in /proc. Used while a freshly launched
// forwarder comes up: unlike a connect test it makes socat fork no connection to the target.
class ChildListenerCheck {
public:
    // False when the process is gone or its descriptors cannot be read.
    static bool listensOn(pid_t pid, std::int64_t port);
};

} // namespace BrevantCore
