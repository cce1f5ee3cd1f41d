#pragma once

#include <cstdint>
#include <optional>
#include <sys/types.h>

namespace BrevantCore {

// Whose a process is. Quorel adopts, clears and signals only processes of its own user: run
// as root, the listener probes see every user's sockets and kill would reach them all, so a
// socat of another user on the port is an unknown occupant, never a forwarder of ours.
class ProcessOwnership {
public:
    // The real user of a process, from the "Uid:" line of /proc/<pid>/status; nothing when
    // the process is gone or the line cannot be read.
    static std::optional<uid_t> realUserOf(std::int32_t processIdentifier);
    // True when that real user is our effective user; false for another user's process and
    // for one that cannot be read (it is gone, or hidden from us).
    static bool isOwn(std::int32_t processIdentifier);
};

} // namespace BrevantCore
