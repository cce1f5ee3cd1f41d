/*
 * Finds out whether a port is open by making a real TCP connection and closing it at once. Both
 * waits repeat that attempt with a short pause until the answer changes or a steady-clock deadline
 * passes, so the listener sees one brief connection for each successful attempt.
 */
#include "bench/support/PortWaiter.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace BrevantBench {

namespace {

constexpr std::chrono::microseconds pollPause{200};

} // namespace

bool PortWaiter::acceptsNow(const std::string& host, std::uint16_t port)
{
    sockaddr_storage address{};
    socklen_t length = 0;
    int family = AF_INET;
    if (host.find(':') != std::string::npos) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr);
        length = sizeof(sockaddr_in6);
        family = AF_INET6;
    } else {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        inet_pton(AF_INET, host.c_str(), &v4->sin_addr);
        length = sizeof(sockaddr_in);
    }
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    // A refused loopback connect answers at once, so a blocking connect is fine here.
    const bool accepted = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
    ::close(fd);
    return accepted;
}

std::optional<PortWaiter::Clock::time_point>
PortWaiter::waitUntilAccepting(const std::string& host, std::uint16_t port, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    // The deadline is checked before each attempt, so a limit of 0 returns nothing without trying
    // to connect.
    while (Clock::now() < deadline) {
        if (acceptsNow(host, port)) {
            // Read after the connect has succeeded, so the returned moment includes the time that
            // attempt took.
            return Clock::now();
        }
        std::this_thread::sleep_for(pollPause);
    }
    return std::nullopt;
}

bool PortWaiter::waitUntilRefusing(const std::string& host, std::uint16_t port,
                                   std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        if (!acceptsNow(host, port)) {
            return true;
        }
        std::this_thread::sleep_for(pollPause);
    }
    return false;
}

} // namespace BrevantBench
