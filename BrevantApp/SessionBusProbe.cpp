/*
 * Decides once whether the session bus can be used and records the outcome in
 * DBUS_SESSION_BUS_ADDRESS, which the bus library reads later. settle() finds an address, greets
 * the bus behind it within a time bound, and writes back either that address or the disabled one.
 * It therefore has to run before anything in the process first uses the bus. Only unix sockets are
 * really contacted; an entry with another transport is accepted as it stands.
 */
#include "BrevantApp/SessionBusProbe.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace BrevantApp {

namespace {

using Clock = std::chrono::steady_clock;

// An unset variable and an empty one both come back as an empty string, so callers treat them
// alike.
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Empty text gives no parts and a trailing separator adds none: "a;b;" gives "a" and "b". A
// doubled separator does give an empty part, which greet() skips as an entry without a colon.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator)) {
        parts.push_back(part);
    }
    return parts;
}

// Values in a bus address are %-escaped.
std::string unescape(const std::string& value)
{
    std::string plain;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 2 < value.size()) {
            const std::string hex = value.substr(i + 1, 2);
            char* end = nullptr;
            const long byte = std::strtol(hex.c_str(), &end, 16);
            // Both characters must have been consumed as hex, otherwise the percent sign is kept
            // literally, as in "%4g".
            if (hex.size() == 2 && end == hex.c_str() + 2) {
                plain.push_back(static_cast<char>(byte));
                // Together with the loop's own step this passes the whole escape: in "a%2fb" the
                // index goes from 1 to 4, giving "a/b".
                i += 2;
                continue;
            }
        }
        plain.push_back(value[i]);
    }
    return plain;
}

int millisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Never negative, because poll() takes a negative timeout as waiting forever. At 0 it still
    // reports a descriptor that is already ready.
    return left > 0 ? int(left) : 0;
}

bool waitFor(int fd, short events, Clock::time_point deadline)
{
    // After an interrupting signal the time left is worked out anew from the deadline, so repeated
    // signals cannot stretch the wait. An error or hang-up on the descriptor also counts as ready;
    // the send or receive that follows turns it into a failure.
    while (true) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, millisecondsLeft(deadline));
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

// One unix: entry: connect without blocking, send the start of an EXTERNAL authentication
// and wait for the bus's first line. Empty when it answered, else why not.
std::string greetUnix(const std::string& path, bool abstract, Clock::time_point deadline, bool& timedOut)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    // Leaves room for the closing NUL, or for the leading NUL that marks an abstract name. Both
    // come from the zero-initialised address.
    if (path.empty() || path.size() + offset >= sizeof(address.sun_path)) {
        return "the address is not a usable socket path";
    }
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    // In an abstract name every byte counts, so the length must end exactly with it. On Linux,
    // where sun_path starts at byte 2, the abstract name "bus" gives 2 + 1 + 3 = 6, and the path
    // "/run/bus" gives 2 + 8 + 1 = 11.
    const socklen_t length =
        socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return std::strerror(errno);
    }
    // Failures from here on are collected rather than returned, so that each path reaches the
    // close below.
    std::string failure;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 &&
        (errno != EINPROGRESS && errno != EAGAIN)) {
        failure = std::strerror(errno);
    } else if (!waitFor(fd, POLLOUT, deadline)) {
        failure = "it does not accept the connection";
        timedOut = true;
    } else {
        std::ostringstream hexUid;
        // EXTERNAL expects the user id as hex of its ASCII digits: uid 1000 is sent as 31303030.
        for (const char digit : std::to_string(::geteuid())) {
            static const char hex[] = "0123456789abcdef";
            hexUid << hex[(digit >> 4) & 0xf] << hex[digit & 0xf];
        }
        // The D-Bus protocol wants a single NUL byte before the authentication text. It is built
        // by count because a string literal would end at it.
        const std::string greeting = std::string(1, '\0') + "AUTH EXTERNAL " + hexUid.str() + "\r\n";
        // The content is not examined: any byte received shows that the bus is alive, even a
        // refusal.
        char answer[256];
        if (::send(fd, greeting.data(), greeting.size(), MSG_NOSIGNAL) != ssize_t(greeting.size())) {
            failure = std::strerror(errno);
        } else if (!waitFor(fd, POLLIN, deadline)) {
            failure = "it does not answer";
            timedOut = true;
        } else if (::recv(fd, answer, sizeof(answer), MSG_DONTWAIT) <= 0) {
            failure = "it closed the connection";
        }
    }
    ::close(fd);
    return failure;
}

} // namespace

// A given address wins unchecked. Otherwise the "bus" entry in the runtime directory is taken,
// provided it is a socket owned by the effective user. Empty means that neither was found.
std::string SessionBusProbe::address()
{
    const std::string given = environment("DBUS_SESSION_BUS_ADDRESS");
    if (!given.empty()) {
        return given;
    }
    const std::string runtime = environment("XDG_RUNTIME_DIR");
    if (runtime.empty()) {
        return {};
    }
    const std::string bus = runtime + "/bus";
    struct stat info {};
    if (::stat(bus.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::geteuid()) {
        return "unix:path=" + bus;
    }
    return {};
}

SessionBusProbe::Verdict SessionBusProbe::greet(const std::string& address, std::chrono::milliseconds bound)
{
    // One deadline covers all entries together, so an entry that hangs uses up the time of those
    // after it.
    const auto deadline = Clock::now() + bound;
    std::string lastFailure = "no address";
    bool greeted = false;
    // Stays true once any entry has timed out, even if a later one fails for another reason; the
    // reason returned is that of the last entry tried.
    bool timedOut = false;
    for (const std::string& entry : split(address, ';')) {
        const auto colon = entry.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        if (entry.substr(0, colon) != "unix") {
            // tcp:, launchd:, unixexec: ... are not greeted here; the bus library has them.
            return {true, {}, false};
        }
        std::string path;
        bool abstract = false;
        for (const std::string& pair : split(entry.substr(colon + 1), ',')) {
            // Without an equals sign the whole pair becomes the key and its value is empty. Keys
            // other than path and abstract, such as guid, are ignored.
            const auto equals = pair.find('=');
            const std::string key = pair.substr(0, equals);
            const std::string value =
                equals == std::string::npos ? std::string() : unescape(pair.substr(equals + 1));
            if (key == "path") {
                path = value;
            } else if (key == "abstract") {
                path = value;
                abstract = true;
            }
        }
        greeted = true;
        lastFailure = greetUnix(path, abstract, deadline, timedOut);
        if (lastFailure.empty()) {
            return {true, {}, false};
        }
    }
    if (!greeted && address == disabledAddress) {
        lastFailure = "it is turned off";
    }
    return {false, lastFailure, timedOut};
}

void SessionBusProbe::apply(const std::string& found, const Verdict& verdict)
{
    // The address is written even if it was derived from the runtime directory, so the bus library
    // and child processes that inherit the environment get the one that was greeted.
    if (verdict.usable) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", found.c_str(), 1);
        return;
    }
    // Left unset, the bus library would start a bus of its own through dbus-launch; left as
    // it is, every first use of the bus would wait on it.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", disabledAddress, 1);
    // A bus that is simply not there is no news; one that is there and hangs is.
    if (verdict.timedOut) {
        std::fprintf(stderr,
                     "quorel: the session bus at %s cannot be used (%s); desktop notifications are off\n",
                     found.c_str(), verdict.reason.c_str());
    }
}

SessionBusProbe::Verdict SessionBusProbe::greetFound(const std::string& found,
                                                     std::chrono::milliseconds bound)
{
    // Not marked as timed out, so apply() turns the bus off without a message.
    if (found.empty()) {
        return {false, "there is no session bus", false};
    }
    return greet(found, bound);
}

// Blocks the caller for up to about the bound when a bus hangs, and returns the same verdict that
// apply() acted on.
SessionBusProbe::Verdict SessionBusProbe::settle(std::chrono::milliseconds bound)
{
    const std::string found = address();
    const Verdict verdict = greetFound(found, bound);
    apply(found, verdict);
    return verdict;
}

} // namespace BrevantApp
