/*
 * Opens TCP connections to one IPv4 address and keeps their descriptors until closeAll() or the
 * destructor closes them.
 */
#include "bench/support/ConnectionPool.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace BrevantBench {

ConnectionPool::~ConnectionPool()
{
    closeAll();
}

void ConnectionPool::growTo(std::size_t count)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    inet_pton(AF_INET, host_.c_str(), &address.sin_addr);
    // Counts connections already held, so growTo(10) with 4 open adds 6, and a smaller count
    // closes none. After a throw, those opened so far stay in the pool.
    while (fds_.size() < count) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            throw std::system_error(errno, std::generic_category(), "socket");
        }
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            // close() may overwrite errno, so the connect error is kept first.
            const int error = errno;
            ::close(fd);
            throw std::system_error(error, std::generic_category(), "connect");
        }
        fds_.push_back(fd);
    }
}

void ConnectionPool::closeAll()
{
    for (const int fd : fds_) {
        ::close(fd);
    }
    fds_.clear();
}

} // namespace BrevantBench
