#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace BrevantBench {

// Idle TCP connections held open through a forwarder, so that socat has forked one child
// per connection and lsof has that many more processes and sockets to list.
class ConnectionPool {
public:
    ConnectionPool(std::string host, std::uint16_t port) : host_(std::move(host)), port_(port) {}
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // Opens connections until count are open; raises std::system_error when one is refused.
    void growTo(std::size_t count);
    std::size_t size() const { return fds_.size(); }
    void closeAll();

private:
    std::string host_;
    std::uint16_t port_;
    std::vector<int> fds_;
};

} // namespace BrevantBench
