/*
 * Tests whether a TCP connection to a host and port is accepted, with one deadline for the name
 * lookup and all connection attempts together. probe() marks itself as in flight, lets an Attempt
 * resolve the host and then tries the addresses in turn. Each wait polls the socket or the
 * lookup's eventfd together with the wake fd, which cancelInFlight() and close() signal from other
 * threads. The mutex guards the flags and is not held while waiting. There is one flag and one
 * wake fd, so calls of probe() must not overlap.
 */
#include "BrevantCore/Process/TcpConnectProbe.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <variant>

namespace BrevantCore {

namespace {

using Clock = std::chrono::steady_clock;
using Outcome = ConnectProbeResult::Outcome;

struct AddressListDeleter {
    void operator()(addrinfo* list) const
    {
        if (list != nullptr) {
            freeaddrinfo(list);
        }
    }
};
using AddressList = std::unique_ptr<addrinfo, AddressListDeleter>;

// Asking for TCP streams alone gives one entry per address, whose type and protocol connect() can
// pass on to socket().
addrinfo hints(int extraFlags)
{
    addrinfo result{};
    result.ai_family = AF_UNSPEC;
    result.ai_socktype = SOCK_STREAM;
    result.ai_protocol = IPPROTO_TCP;
    result.ai_flags = extraFlags;
    return result;
}

// A successful read sets the counter back to zero, so the next one fails and ends the loop. That
// needs a non-blocking eventfd; a blocking one would hang here.
void drain(int fd)
{
    eventfd_t value = 0;
    while (::eventfd_read(fd, &value) == 0) {
    }
}

ConnectProbeResult failure(Outcome outcome, std::string detail)
{
    return ConnectProbeResult{outcome, std::move(detail)};
}

ConnectProbeResult fromErrno(int error)
{
    switch (error) {
    case ECONNREFUSED:
        return failure(Outcome::refused, std::strerror(error));
    case ETIMEDOUT:
        // This is the kernel giving up by itself. Its text fills the detail, so probe() does not
        // replace it with the waiting time.
        return failure(Outcome::timedOut, std::strerror(error));
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
        return failure(Outcome::unreachable, std::strerror(error));
    default:
        return failure(Outcome::failed, std::strerror(error));
    }
}

// Whole seconds are shown as such: 2000 ms reads "2 s", 1500 ms reads "1500 ms".
std::string waitedText(std::chrono::milliseconds limit)
{
    if (limit.count() % 1000 == 0) {
        return "no answer within " + std::to_string(limit.count() / 1000) + " s";
    }
    return "no answer within " + std::to_string(limit.count()) + " ms";
}

// What a getaddrinfo thread leaves behind: the answer, and an eventfd it signals when done.
// Shared, so that a probe that stops waiting (limit, cancel) leaves the thread to finish on
// its own and the last of the two frees everything.
struct NameLookup {
    int doneFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::mutex mutex;
    int status = 0;
    AddressList addresses;

    ~NameLookup()
    {
        if (doneFd >= 0) {
            ::close(doneFd);
        }
    }
};

} // namespace

// One probe: waits on its socket or the name lookup, and on the probe's wake fd.
class TcpConnectProbe::Attempt {
public:
    Attempt(int wakeFd, Clock::time_point deadline) : wakeFd_(wakeFd), deadline_(deadline) {}

    enum class Wait { ready, timedOut, cancelled };

    Wait waitFor(int fd, short events)
    {
        pollfd entries[2] = {{fd, events, 0}, {wakeFd_, POLLIN, 0}};
        for (;;) {
            // Recomputed on every round, so that interrupting signals do not lengthen the wait.
            // Rounding up turns a remaining 0.4 ms into a poll of 1 ms, where rounding down would
            // report the timeout early.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
            if (left <= 0) {
                return Wait::timedOut;
            }
            const int ready = ::poll(entries, 2, static_cast<int>(left));
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready < 0) {
                return Wait::timedOut;
            }
            // Looked at before the other descriptor, so a cancel that arrives together with an
            // answer wins.
            if ((entries[1].revents & POLLIN) != 0) {
                return Wait::cancelled;
            }
            // Error and hang-up events count as ready too; the caller finds out how the operation
            // ended. With 0, the next round sees that the deadline has passed.
            if (ready > 0) {
                return Wait::ready;
            }
        }
    }

    // Resolves host, waiting at most until the deadline; a literal address answers at once.
    std::variant<AddressList, ConnectProbeResult> resolve(const std::string& host, const std::string& service)
    {
        // With these flags getaddrinfo only parses and never asks a name service, so it can run on
        // the caller's thread. A host name fails here and goes on to the lookup thread.
        const addrinfo numeric = hints(AI_NUMERICHOST | AI_NUMERICSERV);
        addrinfo* list = nullptr;
        if (::getaddrinfo(host.c_str(), service.c_str(), &numeric, &list) == 0) {
            return AddressList(list);
        }
        auto lookup = std::make_shared<NameLookup>();
        if (lookup->doneFd < 0) {
            return fromErrno(errno);
        }
        try {
            // getaddrinfo cannot be interrupted, so it runs on a detached thread. That thread may
            // outlive the probe and therefore captures copies and a share of the lookup, and
            // nothing of the Attempt.
            std::thread([lookup, host, service] {
                const addrinfo request = hints(0);
                addrinfo* found = nullptr;
                const int status = ::getaddrinfo(host.c_str(), service.c_str(), &request, &found);
                {
                    // The answer has to be stored before the eventfd is signalled, or the waiter
                    // could read status 0 with no addresses.
                    const std::lock_guard lock(lookup->mutex);
                    lookup->status = status;
                    lookup->addresses.reset(status == 0 ? found : nullptr);
                }
                ::eventfd_write(lookup->doneFd, 1);
            }).detach();
        } catch (const std::system_error& error) {
            return failure(Outcome::failed, error.what());
        }
        switch (waitFor(lookup->doneFd, POLLIN)) {
        case Wait::cancelled:
            return failure(Outcome::cancelled, "probe cancelled");
        case Wait::timedOut:
            return failure(Outcome::timedOut, "name lookup of " + host + " gave no answer in time");
        case Wait::ready:
            break;
        }
        const std::lock_guard lock(lookup->mutex);
        if (const int status = lookup->status; status != 0) {
            // A temporary failure of the name service (EAI_AGAIN) also counts as a name that did
            // not resolve.
            const bool unknown =
                status == EAI_NONAME || status == EAI_NODATA || status == EAI_FAIL || status == EAI_AGAIN;
            return failure(unknown ? Outcome::nameNotResolved : Outcome::failed, ::gai_strerror(status));
        }
        return std::move(lookup->addresses);
    }

    ConnectProbeResult connect(const addrinfo& address)
    {
        const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                address.ai_protocol);
        if (fd < 0) {
            return fromErrno(errno);
        }
        ConnectProbeResult result = failure(Outcome::failed, {});
        // A non-blocking connect can succeed at once; normally it reports EINPROGRESS and the
        // result comes later.
        if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0) {
            result = ConnectProbeResult{Outcome::connected, {}};
        } else if (errno != EINPROGRESS) {
            result = fromErrno(errno);
        } else {
            switch (waitFor(fd, POLLOUT)) {
            case Wait::cancelled:
                result = failure(Outcome::cancelled, "probe cancelled");
                break;
            case Wait::timedOut:
                // The empty detail marks the probe's own limit; probe(), which knows its length,
                // fills in the text.
                result = failure(Outcome::timedOut, {});
                break;
            case Wait::ready: {
                // A writable socket only means that the attempt is over. SO_ERROR tells how it
                // ended, with 0 for connected.
                int error = 0;
                socklen_t length = sizeof error;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
                    error = errno;
                }
                result = error == 0 ? ConnectProbeResult{Outcome::connected, {}} : fromErrno(error);
                break;
            }
            }
        }
        ::close(fd);
        return result;
    }

private:
    int wakeFd_;
    Clock::time_point deadline_;
};

TcpConnectProbe::TcpConnectProbe() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (wakeFd_ < 0) {
        throw std::system_error(errno, std::generic_category(), "eventfd");
    }
}

TcpConnectProbe::~TcpConnectProbe()
{
    ::close(wakeFd_);
}

ConnectProbeResult TcpConnectProbe::probe(const std::string& host, std::int64_t port,
                                          std::chrono::milliseconds limit)
{
    {
        const std::lock_guard lock(mutex_);
        if (closed_) {
            return failure(Outcome::cancelled, "probes are closed");
        }
        // Flag and drain share one lock with cancelInFlight(). An earlier cancel is thus cleared
        // or never written, and a later one stays readable; without the lock, the drain could
        // swallow a cancel meant for this probe.
        inFlight_ = true;
        drain(wakeFd_);
    }
    // Clears the flag on every way out, exceptions included.
    struct EndOfFlight {
        TcpConnectProbe& probe;
        ~EndOfFlight()
        {
            const std::lock_guard lock(probe.mutex_);
            probe.inFlight_ = false;
        }
    } endOfFlight{*this};

    if (port < 1 || port > 65535) {
        return failure(Outcome::failed, "port " + std::to_string(port) + " is out of range");
    }
    // The limit becomes a fixed point in time: with 2000 ms and a lookup of 500 ms, all addresses
    // together have 1500 ms left.
    Attempt attempt(wakeFd_, Clock::now() + limit);
    auto resolved = attempt.resolve(host, std::to_string(port));
    if (auto* stopped = std::get_if<ConnectProbeResult>(&resolved)) {
        return *stopped;
    }
    const AddressList addresses = std::move(std::get<AddressList>(resolved));
    ConnectProbeResult last = failure(Outcome::nameNotResolved, "no address for " + host);
    for (const addrinfo* address = addresses.get(); address != nullptr; address = address->ai_next) {
        last = attempt.connect(*address);
        // A refused or unreachable address lets the next one have its turn. A timeout ends the
        // loop, since the addresses share the deadline.
        if (last.connected() || last.cancelled() || last.outcome == Outcome::timedOut) {
            break;
        }
    }
    if (last.outcome == Outcome::timedOut && last.detail.empty()) {
        last.detail = waitedText(limit);
    }
    return last;
}

void TcpConnectProbe::cancelInFlight()
{
    const std::lock_guard lock(mutex_);
    // The signal stays readable until the next drain, so a cancel falling between two waits still
    // ends the later one.
    if (inFlight_) {
        ::eventfd_write(wakeFd_, 1);
    }
}

void TcpConnectProbe::close()
{
    const std::lock_guard lock(mutex_);
    // Set under the lock that probe() takes first: a probe either sees the flag and answers
    // cancelled, or is already in flight and gets woken. This does not wait for that probe to
    // return.
    closed_ = true;
    if (inFlight_) {
        ::eventfd_write(wakeFd_, 1);
    }
}

} // namespace BrevantCore
