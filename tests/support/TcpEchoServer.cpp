/*
 * One thread serves the connections from a single poll list: entry 0 is the wake pipe, entry 1 the
 * listener, and clients follow from 2. The constructor starts that thread last, once the sockets,
 * the pipe and the port are set. The poll has no time limit, so stop() writes a byte to the pipe
 * to end it.
 */
#include "support/TcpEchoServer.h"

#include "support/SocketAddress.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace BrevantTest {

TcpEchoServer::TcpEchoServer(LoopbackAddress::Family family) : host_(LoopbackAddress::host(family))
{
    const SocketAddress address(host_, 0);
    listenFd_ = ::socket(address.family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        throw std::system_error(errno, std::generic_category(), "socket");
    }
    if (::bind(listenFd_, address.get(), address.size()) != 0 || ::listen(listenFd_, 64) != 0 ||
        ::pipe2(wakeFds_, O_CLOEXEC) != 0) {
        // pipe2 comes last in the chain, so whichever call failed, the listener is the only
        // descriptor to close.
        const int code = errno;
        ::close(listenFd_);
        throw std::system_error(code, std::generic_category(), "echo server on " + host_);
    }
    port_ = SocketAddress::localPort(listenFd_);
    thread_ = std::thread([this] { serve(); });
}

TcpEchoServer::~TcpEchoServer()
{
    stop();
}

void TcpEchoServer::stop()
{
    // A thread is no longer joinable after its join, so a second stop, such as the destructor's,
    // ends here and closes nothing twice.
    if (!thread_.joinable()) {
        return;
    }
    const char wake = 'x';
    (void)!::write(wakeFds_[1], &wake, 1);
    // Must come before the closes, since serve() uses these descriptors until it returns.
    thread_.join();
    ::close(listenFd_);
    ::close(wakeFds_[0]);
    ::close(wakeFds_[1]);
}

void TcpEchoServer::serve()
{
    std::vector<pollfd> entries{{wakeFds_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}};
    for (;;) {
        if (::poll(entries.data(), entries.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (entries[0].revents != 0) {
            break;
        }
        if (entries[1].revents & POLLIN) {
            const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                ++connections_;
                // The new entry has revents 0, so the loop below passes over it until the next
                // poll.
                entries.push_back({client, POLLIN, 0});
            }
        }
        for (std::size_t i = 2; i < entries.size();) {
            if (entries[i].revents == 0) {
                ++i;
                continue;
            }
            char buffer[4096];
            const ssize_t count = ::read(entries[i].fd, buffer, sizeof buffer);
            if (count > 0 &&
                ::send(entries[i].fd, buffer, static_cast<std::size_t>(count), MSG_NOSIGNAL) == count) {
                entries[i].revents = 0;
                ++i;
                continue;
            }
            ::close(entries[i].fd);
            // The next entry moves into place i, so i stays: dropping 3 out of 2, 3, 4 brings the
            // old 4 to 3.
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    for (std::size_t i = 2; i < entries.size(); ++i) {
        ::close(entries[i].fd);
    }
}

} // namespace BrevantTest
