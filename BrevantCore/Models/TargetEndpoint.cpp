/*
 * Checks a host and port before they become an endpoint, and turns endpoints into JSON and back.
 * The public constructor trims the host, strips IPv6 brackets, then tests host and port in that
 * order, throwing a ValidationError at the first failure. fromJson goes through the private
 * Unchecked constructor instead, so an endpoint that was read back may hold values the public one
 * would refuse.
 */
#include "BrevantCore/Models/TargetEndpoint.h"

#include "BrevantCore/Models/JsonFields.h"
#include "BrevantCore/Support/DescriptionText.h"
#include "BrevantCore/Support/UnicodeWhitespace.h"

#include <arpa/inet.h>
#include <nlohmann/json.hpp>

namespace BrevantCore {

namespace {

// Letters, digits, '-', '.' and '_' (home networks name machines "nas_1"): none of them means
// anything to socat's address syntax.
bool isDnsName(const std::string& host)
{
    // A leading '-' or '.' is refused although both may appear further in: "nas-1" passes, "-nas"
    // does not.
    if (host.empty() || host.front() == '-' || host.front() == '.') {
        return false;
    }
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '.' || c == '_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

} // namespace

TargetEndpoint::ValidationError::ValidationError(Case kind, std::int64_t port, std::string host)
    : kind_(kind), port_(port), host_(std::move(host))
{
}

TargetEndpoint::ValidationError TargetEndpoint::ValidationError::invalidPort(std::int64_t port)
{
    return ValidationError(Case::invalidPort, port, {});
}

TargetEndpoint::ValidationError TargetEndpoint::ValidationError::emptyHost()
{
    return ValidationError(Case::emptyHost, 0, {});
}

TargetEndpoint::ValidationError TargetEndpoint::ValidationError::invalidHost(std::string host)
{
    return ValidationError(Case::invalidHost, 0, std::move(host));
}

std::string TargetEndpoint::ValidationError::description() const
{
    switch (kind_) {
    case Case::invalidPort:
        return "invalidPort(" + std::to_string(port_) + ")";
    case Case::emptyHost:
        return "emptyHost";
    case Case::invalidHost:
        return "invalidHost(" + DescriptionText::quoted(host_) + ")";
    }
    return {};
}

std::string TargetEndpoint::ValidationError::qualifiedDescription() const
{
    return "BrevantCore.TargetEndpoint.ValidationError." + description();
}

bool TargetEndpoint::ValidationError::operator==(const ValidationError& other) const
{
    // Only the value that belongs to the kind is compared, so two emptyHost errors are equal.
    if (kind_ != other.kind_) {
        return false;
    }
    switch (kind_) {
    case Case::invalidPort:
        return port_ == other.port_;
    case Case::emptyHost:
        return true;
    case Case::invalidHost:
        return host_ == other.host_;
    }
    return false;
}

bool TargetEndpoint::isIPv6Literal(const std::string& host)
{
    in6_addr address{};
    return host.find(':') != std::string::npos && inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

bool TargetEndpoint::isAcceptableHost(const std::string& host)
{
    return isDnsName(host) || isIPv6Literal(host);
}

TargetEndpoint::TargetEndpoint(const std::string& host, std::int64_t port)
{
    std::string clean(UnicodeWhitespace::trimmed(host));
    if (clean.empty()) {
        throw ValidationError::emptyHost();
    }
    // Brackets come off only around a real IPv6 literal: "[::1]" becomes "::1", while "[nas]"
    // keeps them and fails the host check below, which allows no brackets.
    if (clean.size() > 2 && clean.front() == '[' && clean.back() == ']' &&
        isIPv6Literal(clean.substr(1, clean.size() - 2))) {
        clean = clean.substr(1, clean.size() - 2);
    }
    if (!isAcceptableHost(clean)) {
        throw ValidationError::invalidHost(clean);
    }
    // The 64-bit port arrives here unwrapped, so 65536 is refused and reported as 65536 rather
    // than turning into 0.
    if (port < 1 || port > 65535) {
        throw ValidationError::invalidPort(port);
    }
    host_ = std::move(clean);
    port_ = port;
}

// The Unchecked tag selects this constructor, which takes both values as they are.
TargetEndpoint::TargetEndpoint(Unchecked, std::string host, std::int64_t port)
    : host_(std::move(host)), port_(port)
{
}

nlohmann::json TargetEndpoint::toJson() const
{
    return nlohmann::json{{"host", host_}, {"port", port_}};
}

TargetEndpoint TargetEndpoint::fromJson(const nlohmann::json& object)
{
    // Both keys must be present and of the right type, but port 0 or an empty host gets through.
    auto host = JsonFields::text(JsonFields::required(object, "host"), "host");
    auto port = JsonFields::integer(JsonFields::required(object, "port"), "port");
    return TargetEndpoint(Unchecked{}, std::move(host), port);
}

} // namespace BrevantCore
