#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <thread>

namespace BrevantBench {

// The remote end of the data-path figures, on 127.0.0.1, one thread per connection. The
// first byte a client sends picks the exchange: 'B' is followed by an 8-byte length and
// that many bytes, which are read and dropped, then one byte is sent back; 'P' makes the
// rest of the connection an echo.
class BenchTarget {
public:
    BenchTarget();
    ~BenchTarget();
    BenchTarget(const BenchTarget&) = delete;
    BenchTarget& operator=(const BenchTarget&) = delete;

    std::uint16_t port() const { return port_; }

private:
    void acceptLoop();
    static void serve(int fd);

    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::list<std::thread> connections_;
    std::thread acceptThread_;
};

} // namespace BrevantBench
