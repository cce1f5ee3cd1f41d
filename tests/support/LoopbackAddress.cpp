#include "support/LoopbackAddress.h"

#include "support/SocketAddress.h"

#include <cerrno>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace BrevantTest {

std::uint16_t LoopbackAddress::unusedPort(Family family)
{
    const SocketAddress address(host(family), 0);
    const int fd = ::socket(address.family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "socket");
    }
    if (::bind(fd, address.get(), address.size()) != 0) {
        const int code = errno;
        ::close(fd);
        throw std::system_error(code, std::generic_category(), "bind " + host(family));
    }
    const std::uint16_t port = SocketAddress::localPort(fd);
    ::close(fd);
    return port;
}

bool LoopbackAddress::isAvailable(Family family)
{
    try {
        unusedPort(family);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

} // namespace BrevantTest
