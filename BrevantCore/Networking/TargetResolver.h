#pragma once

#include "BrevantCore/Networking/DynamicTargetResolving.h"
#include "BrevantCore/Networking/HttpClient.h"

#include <chrono>
#include <memory>
#include <string>

namespace BrevantCore {

// Finds the current target by sending one GET to the discovery URL and reading the
// Location header of the answer, without following it. The status code and the body play
// no part. Holds nothing but its HTTP client; every lookup is independent.
class TargetResolver final : public DynamicTargetResolving {
public:
    static constexpr std::chrono::milliseconds defaultTimeout{8000};

    // Without a client the resolver makes its own CurlHttpClient.
    explicit TargetResolver(std::shared_ptr<HttpClient> client = nullptr,
                            std::chrono::milliseconds timeout = defaultTimeout);

    using DynamicTargetResolving::resolve;
    // Raises the HTTP client's error unchanged, or TargetResolverError.
    TargetEndpoint resolve(const Url& discoveryURL) override;
    void cancelCurrentLookup() override;

    // The target named by a Location value: scheme exactly "http" or "https", a host and an
    // explicit port; user information, path, query and fragment are ignored. Raises
    // TargetResolverError; errors about the value carry it untrimmed.
    static TargetEndpoint parseLocation(const std::string& value);

private:
    std::shared_ptr<HttpClient> client_;
    std::chrono::milliseconds timeout_;
};

} // namespace BrevantCore
