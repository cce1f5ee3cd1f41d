/*
 * Builds the errors of a target lookup and gives each its text and its equality. Each factory sets
 * the kind and at most the one payload that belongs to it, and the other payload members stay
 * empty. description() and operator== both switch on the kind and read just the payload that the
 * matching factory filled in.
 */
#include "BrevantCore/Networking/TargetResolverError.h"

#include "BrevantCore/Support/DescriptionText.h"

namespace BrevantCore {

TargetResolverError TargetResolverError::unsupportedLocationScheme(std::optional<std::string> scheme)
{
    TargetResolverError error(Case::unsupportedLocationScheme);
    error.scheme_ = std::move(scheme);
    return error;
}

TargetResolverError TargetResolverError::malformedLocation(std::string location)
{
    TargetResolverError error(Case::malformedLocation);
    error.location_ = std::move(location);
    return error;
}

TargetResolverError TargetResolverError::invalidTarget(TargetEndpoint::ValidationError validation)
{
    TargetResolverError error(Case::invalidTarget);
    error.validationError_ = std::move(validation);
    return error;
}

TargetResolverError TargetResolverError::missingLocation()
{
    return TargetResolverError(Case::missingLocation);
}

TargetResolverError TargetResolverError::invalidHTTPResponse()
{
    return TargetResolverError(Case::invalidHTTPResponse);
}

std::string TargetResolverError::description() const
{
    switch (kind_) {
    case Case::unsupportedLocationScheme:
        return "unsupportedLocationScheme(" + DescriptionText::optionalQuoted(scheme_) + ")";
    case Case::malformedLocation:
        return "malformedLocation(" + DescriptionText::quoted(location_) + ")";
    case Case::invalidTarget:
        // The dereference relies on invalidTarget() being the sole way to get this kind: the
        // constructor is private, and that factory fills the optional before returning.
        return "invalidTarget(" + validationError_->qualifiedDescription() + ")";
    case Case::missingLocation:
        return "missingLocation";
    case Case::invalidHTTPResponse:
        return "invalidHTTPResponse";
    }
    // Reached only if kind_ holds no listed enumerator; the switch has no default, so compilers
    // can warn when a new case is left out.
    return {};
}

bool TargetResolverError::operator==(const TargetResolverError& other) const
{
    if (kind_ != other.kind_) {
        return false;
    }
    switch (kind_) {
    case Case::unsupportedLocationScheme:
        return scheme_ == other.scheme_;
    case Case::malformedLocation:
        return location_ == other.location_;
    case Case::invalidTarget:
        return validationError_ == other.validationError_;
    // These kinds carry no payload, so equal kinds are enough.
    case Case::missingLocation:
    case Case::invalidHTTPResponse:
        return true;
    }
    return false;
}

} // namespace BrevantCore
