#include "BrevantCore/Process/NetworkPortChecker.h"

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace BrevantCore {

namespace {

using Clock = std::chrono::steady_clock;

struct AddressListDeleter {
    void operator()(addrinfo* list) const
    {
        if (list != nullptr) {
            freeaddrinfo(list);
        }
    }
};
using AddressList = std::unique_ptr<addrinfo, AddressListDeleter>;

addrinfo hints(int extraFlags)
{
    addrinfo result{};
    result.ai_family = AF_UNSPEC;
    result.ai_socktype = SOCK_STREAM;
    result.ai_protocol = IPPROTO_TCP;
    result.ai_flags = extraFlags;
    return result;
}

// getaddrinfo cannot be given a time limit, so a name is looked up on a thread of its own
// that the caller stops waiting for at the deadline; the thread then finishes on its own
// and the shared state frees the answer.
AddressList resolveName(const std::string& host, const std::string& service, Clock::time_point deadline)
{
    struct Lookup {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        AddressList addresses;
    };
    auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([lookup, host, service] {
            const addrinfo request = hints(0);
            addrinfo* list = nullptr;
            AddressList answer(getaddrinfo(host.c_str(), service.c_str(), &request, &list) == 0 ? list
                                                                                                : nullptr);
            std::lock_guard lock(lookup->mutex);
            lookup->addresses = std::move(answer);
            lookup->finished = true;
            lookup->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return nullptr;
    }
    std::unique_lock lock(lookup->mutex);
    if (!lookup->done.wait_until(lock, deadline, [&] { return lookup->finished; })) {
        return nullptr;
    }
    return std::move(lookup->addresses);
}

AddressList resolve(const std::string& host, const std::string& service, Clock::time_point deadline)
{
    // Numeric addresses never go to the name service.
    const addrinfo numeric = hints(AI_NUMERICHOST | AI_NUMERICSERV);
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), service.c_str(), &numeric, &list) == 0) {
        return AddressList(list);
    }
    return resolveName(host, service, deadline);
}

bool connects(const addrinfo& address, Clock::time_point deadline)
{
    const int fd =
        ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
    if (fd < 0) {
        return false;
    }
    bool established = false;
    if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0) {
        established = true;
    } else if (errno == EINPROGRESS) {
        pollfd entry{fd, POLLOUT, 0};
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                break;
            }
            const int ready = ::poll(&entry, 1, static_cast<int>(left));
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready == 1) {
                int error = 0;
                socklen_t length = sizeof error;
                established = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
            }
            break;
        }
    }
    ::close(fd);
    return established;
}

} // namespace

bool NetworkPortChecker::isListening(const std::string& host, std::int64_t port)
{
    if (port < 0 || port > 65535) {
        return false;
    }
    const auto deadline = Clock::now() + timeLimit;
    const AddressList addresses = resolve(host, std::to_string(port), deadline);
    // A name may give several addresses ("localhost": ::1 and 127.0.0.1); the first that
    // accepts within the second counts.
    for (const addrinfo* address = addresses.get(); address != nullptr; address = address->ai_next) {
        if (Clock::now() >= deadline) {
            break;
        }
        if (connects(*address, deadline)) {
            return true;
        }
    }
    return false;
}

} // namespace BrevantCore
