#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace BrevantTest {

// A blocking TCP connection to a numeric loopback address, for talking through a forwarder.
class TcpClient {
public:
    // Raises std::system_error when the connection is refused.
    TcpClient(const std::string& host, std::uint16_t port);
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    void send(const std::string& bytes);
    // Reads until `size` bytes have come, the peer closed, or the time is up. Both times are
    // deadlines for what will happen, generous for a loaded machine (see waitUntil).
    std::string receive(std::size_t size, std::chrono::milliseconds timeLimit = std::chrono::seconds(30));
    // True when the peer closes the connection (EOF or reset) within the time.
    bool waitForClose(std::chrono::milliseconds timeLimit = std::chrono::seconds(30));

private:
    int fd_ = -1;
};

} // namespace BrevantTest
