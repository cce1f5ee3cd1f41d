#include "BrevantCore/Models/Url.h"

#include <curl/curl.h>
#include <memory>

namespace BrevantCore {

namespace {

struct UrlHandleDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};

std::optional<std::string> part(CURLU* handle, CURLUPart which)
{
    char* value = nullptr;
    if (curl_url_get(handle, which, &value, 0) != CURLUE_OK || value == nullptr) {
        return std::nullopt;
    }
    std::string text(value);
    curl_free(value);
    return text;
}

} // namespace

std::optional<Url> Url::parse(const std::string& text)
{
    std::unique_ptr<CURLU, UrlHandleDeleter> handle(curl_url());
    if (!handle) {
        return std::nullopt;
    }
    // Any scheme parses here; callers that need http or https check the scheme themselves.
    if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return std::nullopt;
    }
    Url url;
    url.text_ = text;
    url.scheme_ = part(handle.get(), CURLUPART_SCHEME).value_or("");
    url.host_ = part(handle.get(), CURLUPART_HOST).value_or("");
    if (const auto port = part(handle.get(), CURLUPART_PORT)) {
        try {
            url.port_ = std::stoll(*port);
        } catch (...) {
            return std::nullopt;
        }
    }
    url.hasUserInfo_ =
        part(handle.get(), CURLUPART_USER).has_value() || part(handle.get(), CURLUPART_PASSWORD).has_value();
    return url;
}

std::string Url::redactedString() const
{
    if (!hasUserInfo_) {
        return text_;
    }
    // The user information sits between "scheme://" and the last "@" before the path.
    const auto start = text_.find("://");
    if (start == std::string::npos) {
        return text_;
    }
    const auto authorityStart = start + 3;
    const auto authorityEnd = text_.find_first_of("/?#", authorityStart);
    const auto at = text_.rfind('@', authorityEnd == std::string::npos ? std::string::npos : authorityEnd);
    if (at == std::string::npos || at < authorityStart) {
        return text_;
    }
    return text_.substr(0, authorityStart) + "***" + text_.substr(at);
}

} // namespace BrevantCore
