#include "BrevantCore/Models/ListenAddressOverlap.h"

#include "BrevantCore/Models/IpAddress.h"
#include "BrevantCore/Support/UnicodeWhitespace.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace BrevantCore {

namespace {

std::string lowered(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// The address a host text stands for when it can be told without a look-up: a literal, or
// "localhost", which socat binds as 127.0.0.1 (its first IPv4 address).
std::optional<IpAddress> knownAddress(const std::string& normalizedHost)
{
    if (normalizedHost == "localhost" || normalizedHost == "localhost.") {
        return IpAddress::v4({127, 0, 0, 1});
    }
    if (const auto address = IpAddress::parse(normalizedHost)) {
        return address->unmapped();
    }
    return std::nullopt;
}

} // namespace

bool ListenAddressOverlap::between(const std::string& hostA, std::int64_t portA, const std::string& hostB,
                                   std::int64_t portB)
{
    if (portA != portB) {
        return false;
    }
    const auto a = lowered(UnicodeWhitespace::trimmed(hostA));
    const auto b = lowered(UnicodeWhitespace::trimmed(hostB));
    const auto addressA = knownAddress(a);
    const auto addressB = knownAddress(b);
    if ((addressA && addressA->isUnspecified()) || (addressB && addressB->isUnspecified())) {
        return true;
    }
    if (addressA && addressB) {
        return addressA->sameAddress(*addressB);
    }
    return a == b;
}

} // namespace BrevantCore
