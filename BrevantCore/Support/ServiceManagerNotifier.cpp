/*
 * Reads the manager's settings from the environment and sends it datagrams over a Unix socket. The
 * take functions remove each variable as they read it, so a second call finds nothing. The same
 * address check guards both the environment value and the constructor, and an address that fails
 * it leaves the socket at -1, which turns send into a plain false.
 */
#include "BrevantCore/Support/ServiceManagerNotifier.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace BrevantCore {

namespace {

std::optional<std::string> takeVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (!value) {
        return std::nullopt;
    }
    // Copied before unsetenv, which may invalidate the pointer getenv returned.
    std::string text(value);
    ::unsetenv(name);
    return text;
}

std::optional<long long> parsePositive(const std::string& text)
{
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one number above zero: "30s", "0", "-5" and values too large for long
    // long all give nothing.
    if (error != std::errc() || end != text.data() + text.size() || value <= 0) {
        return std::nullopt;
    }
    return value;
}

bool usableAddress(const std::string& address)
{
    // Strictly shorter than sun_path, which leaves room for the terminating NUL of a file system
    // path.
    return address.size() > 1 && address.size() < sizeof(sockaddr_un::sun_path) &&
           (address.front() == '/' || address.front() == '@');
}

} // namespace

ServiceManagerNotifier::ServiceManagerNotifier(std::string socketAddress) : address_(std::move(socketAddress))
{
    if (usableAddress(address_)) {
        socket_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    }
}

ServiceManagerNotifier::~ServiceManagerNotifier()
{
    if (socket_ >= 0) {
        ::close(socket_);
    }
}

std::optional<std::string> ServiceManagerNotifier::takeSocketAddressFromEnvironment()
{
    auto address = takeVariable("NOTIFY_SOCKET");
    if (!address || !usableAddress(*address)) {
        return std::nullopt;
    }
    return address;
}

std::optional<long long> ServiceManagerNotifier::takeWatchdogIntervalFromEnvironment()
{
    // Both variables are taken before any return, so neither stays behind for child processes.
    const auto interval = takeVariable("WATCHDOG_USEC");
    const auto pid = takeVariable("WATCHDOG_PID");
    if (!interval) {
        return std::nullopt;
    }
    // A manager that meant another process (we were started by a wrapper that kept the
    // variables) is not ours to ping.
    if (pid && parsePositive(*pid) != static_cast<long long>(::getpid())) {
        return std::nullopt;
    }
    return parsePositive(*interval);
}

bool ServiceManagerNotifier::send(std::string_view message)
{
    if (socket_ < 0) {
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Fits because a socket exists only for an address that passed usableAddress.
    std::memcpy(address.sun_path, address_.data(), address_.size());
    if (address_.front() == '@') {
        address.sun_path[0] = '\0';
    }
    // The abstract name has no terminating NUL, and its length is exactly what was given.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address_.size() +
                                               (address_.front() == '@' ? 0 : 1));
    // Only an interrupted call is repeated; a full queue on this non-blocking socket returns false
    // at once.
    for (;;) {
        const ssize_t sent = ::sendto(socket_, message.data(), message.size(), MSG_NOSIGNAL,
                                      reinterpret_cast<const sockaddr*>(&address), length);
        if (sent >= 0) {
            return static_cast<std::size_t>(sent) == message.size();
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

} // namespace BrevantCore
