/*
 * Wraps one connected socket. The waiting calls turn their time limit into a fixed deadline and
 * poll for what is left of it before each read, so data that trickles in does not extend the
 * limit.
 */
#include "support/TcpClient.h"

#include "support/SocketAddress.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace BrevantTest {

namespace {

using Clock = std::chrono::steady_clock;

int millisecondsLeft(Clock::time_point deadline)
{
    // Rounded up, so 0.4 ms left becomes 1 and not 0, which would give up early. A passed deadline
    // gives 0, and poll then only checks.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

TcpClient::TcpClient(const std::string& host, std::uint16_t port)
{
    const SocketAddress address(host, port);
    fd_ = ::socket(address.family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || ::connect(fd_, address.get(), address.size()) != 0) {
        // Kept because close may change errno; the close is needed here as the destructor does not
        // run after a throw.
        const int code = errno;
        if (fd_ >= 0) {
            ::close(fd_);
        }
        throw std::system_error(code, std::generic_category(),
                                "connect " + host + ":" + std::to_string(port));
    }
}

TcpClient::~TcpClient()
{
    ::close(fd_);
}

void TcpClient::send(const std::string& bytes)
{
    // MSG_NOSIGNAL makes a closed peer an error here instead of a SIGPIPE that would end the test
    // program.
    if (::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
        throw std::system_error(errno, std::generic_category(), "send");
    }
}

std::string TcpClient::receive(std::size_t size, std::chrono::milliseconds timeLimit)
{
    const auto deadline = Clock::now() + timeLimit;
    std::string received;
    // The result can be longer than asked: with size 5 and 8 bytes waiting, one recv takes all 8.
    while (received.size() < size) {
        pollfd entry{fd_, POLLIN, 0};
        if (::poll(&entry, 1, millisecondsLeft(deadline)) <= 0) {
            break;
        }
        char buffer[4096];
        const ssize_t count = ::recv(fd_, buffer, sizeof buffer, 0);
        if (count <= 0) {
            break;
        }
        received.append(buffer, static_cast<std::size_t>(count));
    }
    return received;
}

bool TcpClient::waitForClose(std::chrono::milliseconds timeLimit)
{
    const auto deadline = Clock::now() + timeLimit;
    for (;;) {
        pollfd entry{fd_, POLLIN, 0};
        if (::poll(&entry, 1, millisecondsLeft(deadline)) <= 0) {
            return false;
        }
        char buffer[4096];
        const ssize_t count = ::recv(fd_, buffer, sizeof buffer, 0);
        // 0 is the peer's EOF and a negative count an error such as a reset. Data that came before
        // is dropped.
        if (count <= 0) {
            return true;
        }
    }
}

} // namespace BrevantTest
