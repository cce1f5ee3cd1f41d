#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace BrevantCore {

// One IPv4 or IPv6 address as bytes in network order, for telling whether two spellings name
// the same address ("::ffff:127.0.0.1" and "127.0.0.1", "::1" and "0:0::1") and what kind
// of address it is. A plain value; no name look-up happens here.
class IpAddress {
public:
    enum class Family { v4, v6 };

    static IpAddress v4(const std::array<std::uint8_t, 4>& bytes);
    static IpAddress v6(const std::array<std::uint8_t, 16>& bytes);
    // A dotted IPv4 address or an IPv6 literal (brackets allowed); nothing for anything else,
    // host names included.
    static std::optional<IpAddress> parse(const std::string& text);

    Family family() const { return family_; }
    // The first 4 (IPv4) or all 16 (IPv6) bytes are the address.
    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

    // An IPv4-mapped IPv6 address (::ffff:a.b.c.d) as the IPv4 address it stands for; any
    // other address unchanged. A dual-stack socket shows IPv4 peers in this form.
    IpAddress unmapped() const;
    // 127.0.0.0/8 and ::1, also in IPv4-mapped form.
    bool isLoopback() const;
    // 0.0.0.0 and ::, also in IPv4-mapped form: the wildcard of a listening socket.
    bool isUnspecified() const;
    // Same address once both are unmapped.
    bool sameAddress(const IpAddress& other) const;

    std::string text() const;

    bool operator==(const IpAddress& other) const = default;

private:
    IpAddress(Family family, const std::array<std::uint8_t, 16>& bytes) : family_(family), bytes_(bytes) {}

    Family family_;
    std::array<std::uint8_t, 16> bytes_;
};

} // namespace BrevantCore
