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

    // The text with any user name and password replaced by "***", for log lines and
    // error texts that must not show credentials.
    std::string redactedString() const;

    bool operator==(const Url& other) const { return text_ == other.text_; }

private:
    Url() = default;

    std::string text_;
    std::string scheme_;
    std::string host_;
    std::optional<std::int64_t> port_;
    bool hasUserInfo_ = false;
};

} // namespace BrevantCore
