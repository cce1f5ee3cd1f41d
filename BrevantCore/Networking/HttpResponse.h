#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace BrevantCore {

// What came back for a request: either an HTTP answer with its status code and header
// fields (the body is never kept), or bytes that were not HTTP at all.
class HttpResponse {
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;

    static HttpResponse http(long statusCode, Headers headers);
    static HttpResponse notHttp();

    bool isHttp() const { return isHttp_; }
    long statusCode() const { return statusCode_; }
    // In the order received; values without the surrounding optional white space.
    const Headers& headers() const { return headers_; }
    // The first field of that name, names compared without regard to letter case.
    std::optional<std::string> header(std::string_view name) const;

private:
    HttpResponse(bool isHttp, long statusCode, Headers headers);

    bool isHttp_;
    long statusCode_;
    Headers headers_;
};

} // namespace BrevantCore
