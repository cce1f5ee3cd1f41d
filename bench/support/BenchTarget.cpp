/*
 * Runs a small TCP server on a loopback port picked by the kernel. The constructor binds, listens
 * and starts one thread that accepts clients, and each client gets its own thread running serve(),
 * which owns the descriptor and closes it. The destructor waits for those threads, so clients have
 * to close their connections before it can finish.
 */
#include "bench/support/BenchTarget.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace BrevantBench {

namespace {

// Loops because TCP may hand over the 8-byte length in pieces, such as 3 bytes and then 5. False
// means the peer closed or the read failed before size bytes had arrived.
bool readExactly(int fd, void* into, std::size_t size)
{
    auto* bytes = static_cast<char*>(into);
    while (size > 0) {
        const ssize_t count = ::read(fd, bytes, size);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        bytes += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

} // namespace

BenchTarget::BenchTarget()
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // sin_port is still 0 here, so bind() takes a free port and getsockname() writes the chosen
    // number back into address.
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 64) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::system_error(errno, std::generic_category(), "bench target");
    }
    port_ = ntohs(address.sin_port);
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

BenchTarget::~BenchTarget()
{
    stopping_ = true;
    ::shutdown(listenFd_, SHUT_RDWR);
    // Once the accept thread has ended, connections_ can't grow and nothing polls listenFd_, so
    // the descriptor is closed only after this join.
    acceptThread_.join();
    ::close(listenFd_);
    std::lock_guard lock(mutex_);
    for (auto& connection : connections_) {
        connection.join();
    }
}

void BenchTarget::acceptLoop()
{
    while (!stopping_) {
        // The 100 ms timeout bounds how long an idle loop goes without looking at stopping_.
        pollfd entry{listenFd_, POLLIN, 0};
        if (::poll(&entry, 1, 100) <= 0) {
            continue;
        }
        const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        std::lock_guard lock(mutex_);
        connections_.emplace_back([client] { serve(client); });
    }
}

void BenchTarget::serve(int fd)
{
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    char mode = 0;
    if (readExactly(fd, &mode, 1) && mode == 'B') {
        std::uint64_t remaining = 0;
        if (readExactly(fd, &remaining, sizeof remaining)) {
            std::vector<char> buffer(1 << 16);
            while (remaining > 0) {
                // Never asks for more than is left: with 100000 announced, a full first read takes
                // 65536 and the next asks for 34464.
                const ssize_t count =
                    ::read(fd, buffer.data(), std::min<std::uint64_t>(remaining, buffer.size()));
                if (count < 0 && errno == EINTR) {
                    continue;
                }
                if (count <= 0) {
                    break;
                }
                remaining -= static_cast<std::uint64_t>(count);
            }
            const char done = 'D';
            (void)!::write(fd, &done, 1);
        }
    } else if (mode == 'P') {
        char buffer[4096];
        for (;;) {
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0 || ::send(fd, buffer, static_cast<std::size_t>(count), MSG_NOSIGNAL) != count) {
                break;
            }
        }
    }
    ::close(fd);
}

} // namespace BrevantBench
