#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace BrevantCore {

// An absolute URL such as the discovery URL. The text is kept exactly as given (it is what
// the config file stores and what the settings page shows); the parts are read with
// libcurl's URL parser, which also decides whether the text is a URL at all.
class Url {
public:
    // Nothing when the text is not an absolute URL (no scheme, a space inside, ...).
    static std::optional<Url> parse(const std::string& text);

    const std::string& absoluteString() const { return text_; }
    const std::string& scheme() const { return scheme_; }
    const std::string& host() const { return host_; }
    std::optional<std::int64_t> port() const { return port_; }
    bool hasUserInfo() const { return hasUserInfo_; }
    // The user information as written before the "@" ("user:password", "user", ":pw").
    const std::string& userInfo() const { return userInfo_; }

    // The URL with its user information (user name and password) replaced by "***", for
    // log lines and error texts that must not show credentials. Built from the parts as
    // libcurl reads them, so every spelling libcurl accepts is covered ("http:/u:pw@h",
    // "http:///u:pw@h", ...); then in libcurl's normalised form. Without user information it
    // is the text as given.
    const std::string& redactedString() const { return redacted_; }

    // The one place where credentials leave a message: the URL as given and as libcurl
    // writes it become redactedString(), and the user information before "@" and the host
    // ("alice:pw@host") becomes "***@host". Nothing else of the message changes (a short user name such as
    // "o" does not garble the words of an error text).
    std::string withoutCredentials(std::string message) const;

    bool operator==(const Url& other) const { return text_ == other.text_; }

private:
    Url() = default;

    std::string text_;
    std::string scheme_;
    std::string host_;
    std::optional<std::int64_t> port_;
    bool hasUserInfo_ = false;
    std::string userInfo_;
    std::string normalized_;
    std::string redacted_;
};

} // namespace BrevantCore
