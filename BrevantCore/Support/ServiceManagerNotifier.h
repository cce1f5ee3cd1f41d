#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace BrevantCore {

// Tells the service manager that started us how we are, over the datagram socket it names
// in NOTIFY_SOCKET ("READY=1", "STATUS=…", "WATCHDOG=1", "STOPPING=1"): the documented
// notification protocol, spoken directly so the service needs no library for four short
// messages. A socket path starting with '@' is in the abstract namespace. Sending never
// blocks and never fails the caller: a manager that has gone away simply hears nothing.
class ServiceManagerNotifier {
public:
    // socketAddress: an absolute path or "@name"; anything else sends nothing.
    explicit ServiceManagerNotifier(std::string socketAddress);
    ~ServiceManagerNotifier();
    ServiceManagerNotifier(const ServiceManagerNotifier&) = delete;
    ServiceManagerNotifier& operator=(const ServiceManagerNotifier&) = delete;

    // The notifier NOTIFY_SOCKET asks for, or nothing when the variable is unset or unusable.
    // The variable is removed from the environment, so socat and other children never
    // speak to the manager in our name.
    static std::optional<std::string> takeSocketAddressFromEnvironment();
    // The pace at which the manager wants WATCHDOG=1 (WATCHDOG_USEC, when WATCHDOG_PID is
    // unset or names this process), in microseconds; nothing when it wants no pings. The
    // variables are removed from the environment too.
    static std::optional<long long> takeWatchdogIntervalFromEnvironment();

    // Sends one datagram of newline-separated assignments; false when it could not be sent.
    bool send(std::string_view message);

private:
    std::string address_;
    int socket_ = -1;
};

} // namespace BrevantCore
