#pragma once

#include "support/LoopbackAddress.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace BrevantTest {

// A TCP server on an ephemeral loopback port that sends back whatever it receives, on a
// thread of its own. Stands in for a remote iSCSI target behind the forwarder.
class TcpEchoServer {
public:
    // Raises std::system_error when the address cannot be bound (no IPv6 loopback, ...).
    explicit TcpEchoServer(LoopbackAddress::Family family = LoopbackAddress::Family::ipv4);
    ~TcpEchoServer();
    TcpEchoServer(const TcpEchoServer&) = delete;
    TcpEchoServer& operator=(const TcpEchoServer&) = delete;

    const std::string& host() const { return host_; }
    std::uint16_t port() const { return port_; }
    // Connections accepted so far.
    int connectionCount() const { return connections_.load(); }
    // Closes the listener and every connection and ends the thread; idempotent.
    void stop();

private:
    void serve();

    std::string host_;
    std::uint16_t port_ = 0;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

} // namespace BrevantTest
