/*
 * Listens on a port the kernel picks and then fills the queue with connections of its own. Nothing
 * is ever accepted, and the fillers stay open until the destructor, so the queue stays full.
 */
#include "support/SilentListener.h"

#include "support/SocketAddress.h"

#include <cerrno>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace BrevantTest {

SilentListener::SilentListener()
{
    const SocketAddress address("127.0.0.1", 0);
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0 || ::bind(listener_, address.get(), address.size()) != 0 ||
        ::listen(listener_, 0) != 0) {
        const int error = errno;
        if (listener_ >= 0) {
            ::close(listener_);
        }
        throw std::system_error(error, std::generic_category(), "silent listener");
    }
    port_ = SocketAddress::localPort(listener_);
    for (int i = 0; i < 2; ++i) {
        // Non-blocking, so that connect returns at once; with the queue full, a blocking one would
        // hold up the constructor.
        const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const SocketAddress target("127.0.0.1", port_);
        ::connect(filler, target.get(), target.size());
        fillers_.push_back(filler);
    }
}

SilentListener::~SilentListener()
{
    for (const int fd : fillers_) {
        ::close(fd);
    }
    ::close(listener_);
}

} // namespace BrevantTest
