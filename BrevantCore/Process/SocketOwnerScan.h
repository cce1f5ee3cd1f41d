#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

namespace BrevantCore {

// Finds the processes holding given socket inodes by reading /proc/<pid>/fd, and names them
// from /proc/<pid>/comm. Processes whose descriptors cannot be read (another user's, when
// not run as root) are passed over, as they would be by any tool without the right to look.
class SocketOwnerScan {
public:
    struct Owner {
        std::int32_t processIdentifier = 0;
        std::string commandName;
        uid_t userIdentifier = 0;
        std::uint64_t inode = 0;
    };

    explicit SocketOwnerScan(std::filesystem::path procRoot = "/proc") : procRoot_(std::move(procRoot)) {}

    // The first process found holding one of the inodes, scanning no further than that.
    // Processes named like a forwarder are looked at first: the descriptors of every
    // process on a busy machine cost tens of milliseconds, their names a few.
    std::vector<Owner> first(const std::set<std::uint64_t>& inodes) const;
    // What the one process holds of the inodes (empty when it holds none or has gone).
    std::vector<Owner> heldBy(std::int32_t pid, const std::set<std::uint64_t>& inodes) const;
    // Every process holding one of the inodes, one entry per process and inode, in pid order.
    std::vector<Owner> all(const std::set<std::uint64_t>& inodes) const;

private:
    struct Process {
        std::int32_t pid = 0;
        int directory = -1;
    };
    // The inodes of `inodes` that the process holds, as owners (empty when none or unreadable).
    static std::vector<Owner> held(const Process& process, const std::string& name,
                                   const std::set<std::uint64_t>& inodes);

    std::filesystem::path procRoot_;
};

} // namespace BrevantCore
