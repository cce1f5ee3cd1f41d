#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace BrevantCore {

// A URI reference split into its RFC 3986 components: an absolute URI such as
// "http://user@host:3260/a?b#c" or a relative reference such as "/target". Components are
// kept as written, percent-encoding included. Parsing is strict: a character that the
// generic syntax does not allow where it stands makes the whole text unparsable.
class UriReference {
public:
    struct Authority {
        std::optional<std::string> userInfo;
        // As written; an IP literal keeps its brackets ("[::1]"). May be empty.
        std::string host;
        // The digits after the colon; nothing when there is no colon or no digit.
        std::optional<std::string> port;
    };

    static std::optional<UriReference> parse(std::string_view text);

    const std::optional<std::string>& scheme() const { return scheme_; }
    const std::optional<Authority>& authority() const { return authority_; }
    const std::string& path() const { return path_; }
    const std::optional<std::string>& query() const { return query_; }
    const std::optional<std::string>& fragment() const { return fragment_; }

    // Replaces every %XX by its byte; nothing when a '%' is not followed by two hex digits.
    static std::optional<std::string> percentDecoded(std::string_view text);

private:
    UriReference() = default;

    std::optional<std::string> scheme_;
    std::optional<Authority> authority_;
    std::string path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

} // namespace BrevantCore
