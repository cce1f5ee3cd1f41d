#pragma once

#include <cstdint>
#include <vector>

namespace BrevantTest {

// A loopback port where a connect neither succeeds nor fails: a listener with a backlog of
// 0 admits one pending connection, and once fillers have taken it the kernel drops further
// handshakes. Stands in for a target host that has vanished from the network.
class SilentListener {
public:
    // Raises std::system_error when the socket cannot be set up.
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    std::uint16_t port() const { return port_; }

private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::vector<int> fillers_;
};

} // namespace BrevantTest
