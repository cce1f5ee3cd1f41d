#pragma once

#include "BrevantCore/Networking/HttpRequest.h"
#include "BrevantCore/Networking/HttpResponse.h"

namespace BrevantCore {

// The HTTP exchange the target lookup depends on: one GET, answered with the status and the
// header fields of the response itself. Redirects are never followed, nothing is kept from
// one request to the next, and the body is never read into memory.
class HttpClient {
public:
    virtual ~HttpClient() = default;

    // Blocks until the answer's headers are in, the time-out passes or the request is
    // cancelled. Raises the client's own error (HttpClientError for libcurl) for every
    // failure of the exchange; bytes that are not HTTP come back as HttpResponse::notHttp().
    virtual HttpResponse get(const HttpRequest& request) = 0;

    // Ends every request in flight (callable from any thread) with the client's error;
    // requests sent afterwards are not affected.
    virtual void cancelInFlight() {}
};

} // namespace BrevantCore
