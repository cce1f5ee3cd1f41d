#pragma once

#include <curl/curl.h>
#include <stdexcept>
#include <string>

namespace BrevantCore {

// A failed HTTP exchange, with libcurl's own message (or ours, for limits Quorel imposes)
// and the CURLcode that ended the transfer. The message never contains URL credentials.
class HttpClientError : public std::runtime_error {
public:
    HttpClientError(const std::string& message, CURLcode code) : std::runtime_error(message), code_(code) {}
    CURLcode code() const { return code_; }

private:
    CURLcode code_;
};

} // namespace BrevantCore
