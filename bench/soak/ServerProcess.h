#pragma once

#include <cstdint>
#include <sys/types.h>

namespace QuorelSoak {

// The far side of the soak in a child process of its own: a discovery server and two echo
// targets on loopback. Kept out of the soak's process so that their sockets and threads do
// not blur the figures of Quorel's own. The discovery answer can be switched between the two
// targets; the child ends when the object goes.
class ServerProcess {
public:
    // Raises std::runtime_error when the child does not come up.
    ServerProcess();
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    std::uint16_t discoveryPort() const { return ports_[0]; }
    std::uint16_t targetPort(int which) const { return ports_[1 + which]; }
    // Makes the discovery server name target 0 or 1; returns once it does.
    void pointAt(int which);

private:
    pid_t pid_ = -1;
    int control_ = -1;
    int replies_ = -1;
    std::uint16_t ports_[3] = {0, 0, 0};
};

} // namespace QuorelSoak
