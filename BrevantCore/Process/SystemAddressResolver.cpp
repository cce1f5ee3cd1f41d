/*
 * Turns a host name, or the machine's network interfaces, into a list of distinct IP addresses.
 * Both methods walk a linked list from the C library, convert and collect its entries, and then
 * free it. A failed lookup gives an empty list and no error, so callers cannot tell it from a host
 * without addresses.
 */
#include "BrevantCore/Process/SystemAddressResolver.h"

#include <algorithm>
#include <cstring>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace BrevantCore {

namespace {

// Yields nothing for other address families, and for null, which getifaddrs reports for an
// interface without an address.
std::optional<IpAddress> fromSocketAddress(const sockaddr* address)
{
    if (address == nullptr) {
        return std::nullopt;
    }
    if (address->sa_family == AF_INET) {
        sockaddr_in v4{};
        std::memcpy(&v4, address, sizeof v4);
        std::array<std::uint8_t, 4> bytes{};
        std::memcpy(bytes.data(), &v4.sin_addr, bytes.size());
        return IpAddress::v4(bytes);
    }
    if (address->sa_family == AF_INET6) {
        sockaddr_in6 v6{};
        std::memcpy(&v6, address, sizeof v6);
        std::array<std::uint8_t, 16> bytes{};
        // Only the 16 address bytes are kept; the scope, which tells apart equal link-local
        // addresses on different interfaces, is dropped.
        std::memcpy(bytes.data(), &v6.sin6_addr, bytes.size());
        return IpAddress::v6(bytes);
    }
    return std::nullopt;
}

void addOnce(std::vector<IpAddress>& list, const IpAddress& address)
{
    if (std::find(list.begin(), list.end(), address) == list.end()) {
        list.push_back(address);
    }
}

} // namespace

std::vector<IpAddress> SystemAddressResolver::addresses(const std::string& host)
{
    if (const auto literal = IpAddress::parse(host)) {
        return {*literal};
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, getaddrinfo would list each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::vector<IpAddress> result;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) {
        return result;
    }
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (const auto address = fromSocketAddress(entry->ai_addr)) {
            addOnce(result, *address);
        }
    }
    ::freeaddrinfo(found);
    return result;
}

std::vector<IpAddress> SystemAddressResolver::ownAddresses()
{
    ifaddrs* interfaces = nullptr;
    std::vector<IpAddress> result;
    if (::getifaddrs(&interfaces) != 0) {
        return result;
    }
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
        if (const auto address = fromSocketAddress(entry->ifa_addr)) {
            addOnce(result, *address);
        }
    }
    ::freeifaddrs(interfaces);
    return result;
}

} // namespace BrevantCore
