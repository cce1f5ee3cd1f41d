#pragma once

#include "BrevantCore/Networking/HttpClient.h"

#include <cstddef>
#include <mutex>
#include <vector>

namespace BrevantCore {

// The HTTP client on libcurl. Every request gets its own easy and multi handle, so no
// connection, DNS answer, cookie or session survives it; redirects are never followed;
// certificates and host names are verified; only http and https are spoken. Proxies from the
// environment are used as libcurl does by default. The transfer ends as soon as the answer's
// headers are complete, so the body is never read, however large or endless it is.
class CurlHttpClient final : public HttpClient {
public:
    // More header bytes than this in one answer end the request with an error, so that a
    // hostile endpoint cannot make us hold unbounded data.
    static constexpr std::size_t maxHeaderBytes = 64 * 1024;

    CurlHttpClient();

    // Raises HttpClientError: libcurl's code and message, CURLE_ABORTED_BY_CALLBACK after
    // cancelInFlight(), CURLE_FILESIZE_EXCEEDED beyond maxHeaderBytes.
    HttpResponse get(const HttpRequest& request) override;
    void cancelInFlight() override;

private:
    struct Transfer;
    class ActiveRegistration;

    std::mutex mutex_;
    std::vector<Transfer*> active_;
};

} // namespace BrevantCore
