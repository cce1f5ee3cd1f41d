#include "BrevantCore/Networking/TargetResolver.h"

#include "BrevantCore/Support/UnicodeWhitespace.h"

#include "BrevantCore/Networking/CurlHttpClient.h"
#include "BrevantCore/Networking/HttpClientError.h"
#include "BrevantCore/Networking/LookupCancelled.h"
#include "BrevantCore/Networking/TargetResolverError.h"
#include "BrevantCore/Networking/UriReference.h"

#include <charconv>
#include <string_view>

namespace BrevantCore {

TargetResolver::TargetResolver(std::shared_ptr<HttpClient> client, std::chrono::milliseconds timeout)
    : client_(client ? std::move(client) : std::make_shared<CurlHttpClient>()), timeout_(timeout)
{
}

TargetEndpoint TargetResolver::resolve(const Url& discoveryURL)
{
    // no-cache asks every cache on the way to revalidate with the server, so that the answer
    // is always the endpoint's current one.
    const HttpRequest request{discoveryURL, {{"Cache-Control", "no-cache"}}, timeout_};
    const HttpResponse response = [&] {
        try {
            return client_->get(request);
        } catch (const HttpClientError& error) {
            // Only cancelInFlight() ends a transfer this way.
            if (error.code() == CURLE_ABORTED_BY_CALLBACK) {
                throw LookupCancelled(error.what());
            }
            throw;
        }
    }();
    if (!response.isHttp()) {
        throw TargetResolverError::invalidHTTPResponse();
    }
    // Any status is accepted as long as the answer names a target.
    const auto location = response.header("Location");
    if (!location) {
        throw TargetResolverError::missingLocation();
    }
    return parseLocation(*location);
}

void TargetResolver::cancelCurrentLookup()
{
    client_->cancelInFlight();
}

TargetEndpoint TargetResolver::parseLocation(const std::string& value)
{
    const auto reference = UriReference::parse(UnicodeWhitespace::trimmed(value));
    if (!reference) {
        throw TargetResolverError::malformedLocation(value);
    }
    if (reference->scheme() != "http" && reference->scheme() != "https") {
        throw TargetResolverError::unsupportedLocationScheme(reference->scheme());
    }
    const auto& authority = reference->authority();
    if (!authority || !authority->port) {
        throw TargetResolverError::malformedLocation(value);
    }
    std::int64_t port = 0;
    const auto& digits = *authority->port;
    if (std::from_chars(digits.data(), digits.data() + digits.size(), port).ec != std::errc()) {
        throw TargetResolverError::malformedLocation(value);
    }
    // The host ends up on the forwarder's command line, so it is validated in the form the
    // forwarder would see: escapes decoded, then held to a DNS name or an IP address.
    const auto host = UriReference::percentDecoded(authority->host);
    if (!host) {
        throw TargetResolverError::malformedLocation(value);
    }
    try {
        return TargetEndpoint(*host, port);
    } catch (const TargetEndpoint::ValidationError& error) {
        throw TargetResolverError::invalidTarget(error);
    }
}

} // namespace BrevantCore
