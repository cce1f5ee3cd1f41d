#pragma once

#include "BrevantCore/Models/TargetEndpoint.h"
#include "BrevantCore/Support/BrevantError.h"

#include <optional>
#include <string>

namespace BrevantCore {

// Why a discovery answer did not name a usable target. Failures of the HTTP exchange itself
// are the HTTP client's errors and never appear here.
class TargetResolverError : public BrevantError {
public:
    enum class Case {
        unsupportedLocationScheme,
        malformedLocation,
        invalidTarget,
        missingLocation,
        invalidHTTPResponse
    };

    // The Location URL's scheme as parsed, or nothing for a reference without one.
    static TargetResolverError unsupportedLocationScheme(std::optional<std::string> scheme);
    // The Location value exactly as received, before trimming.
    static TargetResolverError malformedLocation(std::string location);
    static TargetResolverError invalidTarget(TargetEndpoint::ValidationError error);
    static TargetResolverError missingLocation();
    static TargetResolverError invalidHTTPResponse();

    Case kind() const { return kind_; }
    const std::optional<std::string>& scheme() const { return scheme_; }
    const std::string& location() const { return location_; }

    // `unsupportedLocationScheme(Optional("ftp"))`, `unsupportedLocationScheme(nil)`,
    // `malformedLocation("https://192.0.2.10/")`,
    // `invalidTarget(BrevantCore.TargetEndpoint.ValidationError.invalidPort(0))`, `missingLocation`,
    // `invalidHTTPResponse`.
    std::string description() const override;
    bool operator==(const TargetResolverError& other) const;

private:
    explicit TargetResolverError(Case kind) : kind_(kind) {}

    Case kind_;
    std::optional<std::string> scheme_;
    std::string location_;
    std::optional<TargetEndpoint::ValidationError> validationError_;
};

} // namespace BrevantCore
