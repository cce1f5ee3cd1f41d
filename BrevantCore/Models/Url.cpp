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
    // libcurl would read the text only up to a NUL byte, while the text is kept whole.
    if (text.find('\0') != std::string::npos) {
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
    const auto user = part(handle.get(), CURLUPART_USER);
    const auto password = part(handle.get(), CURLUPART_PASSWORD);
    url.hasUserInfo_ = user.has_value() || password.has_value();
    url.redacted_ = text;
    if (url.hasUserInfo_) {
        url.userInfo_ = user.value_or("") + (password ? ":" + *password : "");
        url.normalized_ = part(handle.get(), CURLUPART_URL).value_or("");
        // Rebuilt from the parsed parts: no spelling of the text can hide the credentials.
        if (curl_url_set(handle.get(), CURLUPART_PASSWORD, nullptr, 0) != CURLUE_OK ||
            curl_url_set(handle.get(), CURLUPART_USER, "***", 0) != CURLUE_OK) {
            return std::nullopt;
        }
        const auto redacted = part(handle.get(), CURLUPART_URL);
        if (!redacted) {
            return std::nullopt;
        }
        url.redacted_ = *redacted;
    }
    return url;
}

namespace {

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    if (from.empty()) {
        return;
    }
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

} // namespace

std::string Url::withoutCredentials(std::string message) const
{
    if (!hasUserInfo_) {
        return message;
    }
    // A spelling that the redacted form contains already shows nothing more than it (a user
    // named "***"); replacing it would grow the text on every pass.
    for (const auto* spelling : {&text_, &normalized_}) {
        if (redacted_.find(*spelling) == std::string::npos) {
            replaceAll(message, *spelling, redacted_);
        }
    }
    // As an authority ("user:pw@host"): the same letters elsewhere (a path, a word) stay.
    const std::string authority = userInfo_ + "@" + host_;
    const std::string placeholder = "***@" + host_;
    if (!userInfo_.empty() && placeholder.find(authority) == std::string::npos) {
        replaceAll(message, authority, placeholder);
    }
    return message;
}

} // namespace BrevantCore
