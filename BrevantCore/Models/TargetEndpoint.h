#pragma once

#include "BrevantCore/Support/BrevantError.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace BrevantCore {

// The remote iSCSI target the forwarder connects to: a host and a TCP port. Endpoints made
// from discovered data go through the validating constructor; endpoints read back from the
// config file are taken as stored (fromJson), without validation.
class TargetEndpoint {
public:
    class ValidationError : public BrevantError {
    public:
        enum class Case { invalidPort, emptyHost, invalidHost };

        static ValidationError invalidPort(std::int64_t port);
        static ValidationError emptyHost();
        // A host that is neither a DNS name, an IPv4 address nor an IPv6 literal; such a
        // host would change what the forwarder's command line means.
        static ValidationError invalidHost(std::string host);

        Case kind() const { return kind_; }
        std::int64_t port() const { return port_; }
        const std::string& host() const { return host_; }

        // `invalidPort(0)`, `emptyHost`, `invalidHost("a,b")`.
        std::string description() const override;
        // With the full type path, as it reads nested inside another error:
        // `BrevantCore.TargetEndpoint.ValidationError.emptyHost`.
        std::string qualifiedDescription() const;

        bool operator==(const ValidationError& other) const;

    private:
        ValidationError(Case kind, std::int64_t port, std::string host);
        Case kind_;
        std::int64_t port_;
        std::string host_;
    };

    // Trims white space from the host and validates host and port; raises ValidationError.
    // An IPv6 literal may be given in brackets and is stored without them.
    TargetEndpoint(const std::string& host, std::int64_t port);

    // True for a DNS host name (letters, digits, hyphens, dots), an IPv4 address or an IPv6
    // literal without brackets.
    static bool isAcceptableHost(const std::string& host);
    static bool isIPv6Literal(const std::string& host);

    const std::string& host() const { return host_; }
    std::int64_t port() const { return port_; }

    bool operator==(const TargetEndpoint& other) const = default;

    nlohmann::json toJson() const;
    // Raises nlohmann::json errors for a missing or ill-typed key; does not trim or validate.
    static TargetEndpoint fromJson(const nlohmann::json& object);

private:
    struct Unchecked {};
    TargetEndpoint(Unchecked, std::string host, std::int64_t port);

    std::string host_;
    std::int64_t port_;
};

} // namespace BrevantCore
