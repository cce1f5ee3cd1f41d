/*
 * Turns address text into bytes and back, and tells what kind of address it holds. Parsing and the
 * two factories fill a 16-byte array, in which an IPv4 address takes the first four bytes and
 * leaves the rest zero. The loopback, wildcard and same-address tests first go through unmapped(),
 * so an IPv4-mapped IPv6 address answers as its IPv4 one.
 */
#include "BrevantCore/Models/IpAddress.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>

namespace BrevantCore {

namespace {

bool isMappedV4(const std::array<std::uint8_t, 16>& bytes)
{
    return std::all_of(bytes.begin(), bytes.begin() + 10, [](std::uint8_t b) { return b == 0; }) &&
           bytes[10] == 0xff && bytes[11] == 0xff;
}

} // namespace

IpAddress IpAddress::v4(const std::array<std::uint8_t, 4>& bytes)
{
    // The twelve unused bytes must be zero, because the defaulted operator== compares all sixteen.
    std::array<std::uint8_t, 16> all{};
    std::copy(bytes.begin(), bytes.end(), all.begin());
    return IpAddress(Family::v4, all);
}

IpAddress IpAddress::v6(const std::array<std::uint8_t, 16>& bytes)
{
    return IpAddress(Family::v6, bytes);
}

std::optional<IpAddress> IpAddress::parse(const std::string& text)
{
    std::string bare = text;
    if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']') {
        bare = bare.substr(1, bare.size() - 2);
    }
    std::array<std::uint8_t, 16> bytes{};
    if (bare.find(':') == std::string::npos) {
        if (text != bare || inet_pton(AF_INET, bare.c_str(), bytes.data()) != 1) {
            return std::nullopt;
        }
        return IpAddress(Family::v4, bytes);
    }
    if (inet_pton(AF_INET6, bare.c_str(), bytes.data()) != 1) {
        return std::nullopt;
    }
    return IpAddress(Family::v6, bytes);
}

IpAddress IpAddress::unmapped() const
{
    if (family_ == Family::v6 && isMappedV4(bytes_)) {
        return v4({bytes_[12], bytes_[13], bytes_[14], bytes_[15]});
    }
    return *this;
}

bool IpAddress::isLoopback() const
{
    const IpAddress plain = unmapped();
    if (plain.family_ == Family::v4) {
        return plain.bytes_[0] == 127;
    }
    static constexpr std::array<std::uint8_t, 16> loopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return plain.bytes_ == loopback;
}

bool IpAddress::isUnspecified() const
{
    const IpAddress plain = unmapped();
    const auto end = plain.bytes_.begin() + (plain.family_ == Family::v4 ? 4 : 16);
    return std::all_of(plain.bytes_.begin(), end, [](std::uint8_t b) { return b == 0; });
}

bool IpAddress::sameAddress(const IpAddress& other) const
{
    return unmapped() == other.unmapped();
}

std::string IpAddress::text() const
{
    // INET6_ADDRSTRLEN counts the terminating null and also covers the shorter IPv4 form, so one
    // buffer serves both families.
    char buffer[INET6_ADDRSTRLEN] = {};
    inet_ntop(family_ == Family::v4 ? AF_INET : AF_INET6, bytes_.data(), buffer, sizeof buffer);
    return buffer;
}

} // namespace BrevantCore
