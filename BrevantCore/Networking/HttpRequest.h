#pragma once

#include "BrevantCore/Models/Url.h"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace BrevantCore {

// One GET to send: the URL, the request headers to add and the limit on the whole exchange
// (connecting, TLS, waiting for the answer). A GET never carries a body.
struct HttpRequest {
    Url url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::chrono::milliseconds timeout;
};

} // namespace BrevantCore
