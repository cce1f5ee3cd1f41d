// The discovery endpoint's Location header ends up in the forwarder's command line, so no
// host with characters the forwarder treats specially may ever come out of it, no port
// outside 1-65535 may reach it, and no spelling of this machine on the listen port may pass
// for a target (the forwarder would connect to itself without end).
#include "BrevantCore/Networking/TargetResolver.h"
#include "BrevantCore/Process/ListenEndpoint.h"
#include "BrevantCore/Process/SocatCommand.h"

#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <netdb.h>
#include <optional>
#include <string>

namespace {

// Numeric spellings only (as getaddrinfo reads them, "0" and "127.1" included): a fuzzer
// must not send name look-ups into the network. No own addresses beyond loopback.
class NumericResolver final : public BrevantCore::AddressResolving {
public:
    std::vector<BrevantCore::IpAddress> addresses(const std::string& host) override
    {
        std::vector<BrevantCore::IpAddress> result;
        for (const auto& address : raw(host)) {
            if (address.ss_family == AF_INET) {
                std::array<std::uint8_t, 4> bytes{};
                std::memcpy(bytes.data(), &reinterpret_cast<const sockaddr_in&>(address).sin_addr, 4);
                result.push_back(BrevantCore::IpAddress::v4(bytes));
            } else {
                std::array<std::uint8_t, 16> bytes{};
                std::memcpy(bytes.data(), &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, 16);
                result.push_back(BrevantCore::IpAddress::v6(bytes));
            }
        }
        return result;
    }
    std::vector<BrevantCore::IpAddress> ownAddresses() override { return {}; }

    static std::vector<sockaddr_storage> raw(const std::string& host)
    {
        addrinfo hints{};
        hints.ai_flags = AI_NUMERICHOST;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        std::vector<sockaddr_storage> result;
        if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) {
            return result;
        }
        for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
            sockaddr_storage copy{};
            std::memcpy(&copy, entry->ai_addr, entry->ai_addrlen);
            result.push_back(copy);
        }
        freeaddrinfo(found);
        return result;
    }
};

// Told from the socket address bytes, independently of the address class under test.
bool namesThisMachine(const std::string& host)
{
    for (const auto& address : NumericResolver::raw(host)) {
        if (address.ss_family == AF_INET) {
            const auto ip = ntohl(reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr);
            if ((ip >> 24) == 127 || ip == 0) {
                return true;
            }
        } else if (address.ss_family == AF_INET6) {
            const in6_addr& ip = reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
            if (IN6_IS_ADDR_LOOPBACK(&ip) || IN6_IS_ADDR_UNSPECIFIED(&ip) ||
                (IN6_IS_ADDR_V4MAPPED(&ip) &&
                 (ip.s6_addr[12] == 127 ||
                  (ip.s6_addr[12] | ip.s6_addr[13] | ip.s6_addr[14] | ip.s6_addr[15]) == 0))) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string value(reinterpret_cast<const char*>(data), size);
    std::optional<BrevantCore::TargetEndpoint> parsed;
    try {
        parsed = BrevantCore::TargetResolver::parseLocation(value);
    } catch (const std::exception&) {
        return 0;
    }
    const auto& target = *parsed;
    try {
        if (target.host().empty() || target.port() < 1 || target.port() > 65535 ||
            !BrevantCore::TargetEndpoint::isAcceptableHost(target.host())) {
            __builtin_trap();
        }
        for (char c : target.host()) {
            if (c == ',' || c == '!' || c == ' ' || c == '(' || c == ')' || c == '[' || c == ']' ||
                c == '\'' || c == '"' || c == '\\' || c == '{' || c == '}' || c == '%') {
                __builtin_trap();
            }
        }
        // Its port goes into the command line exactly as discovered.
        const BrevantCore::SocatCommand command("/usr/bin/socat", "127.0.0.1", 18082, target);
        if (!command.arguments().back().ends_with(":" + std::to_string(target.port()) +
                                                  ",nodelay,keepalive")) {
            __builtin_trap();
        }
        // Listening on the target's own port, every numeric spelling of loopback or the
        // wildcard must be refused, and no other numeric address.
        NumericResolver resolver;
        const BrevantCore::ListenEndpoint listen("127.0.0.1", target.port(), resolver);
        if (listen.isReachedBy(target) != namesThisMachine(target.host())) {
            __builtin_trap();
        }
    } catch (const std::exception&) {
        // A discovered target that the command line refuses is a target parseLocation must
        // not have produced.
        __builtin_trap();
    }
    return 0;
}
