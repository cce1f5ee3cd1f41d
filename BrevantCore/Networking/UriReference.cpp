/*
 * Splits a URI reference into its components and checks the characters of each, and separately
 * undoes percent-encoding. parse() works on a view of the caller's text: it takes the scheme and
 * authority off the front, then the fragment and query off the back, and what is left is the path.
 * Each component is copied into the result only after its check, and the first failure gives up
 * the whole parse. No state is shared between calls.
 */
#include "BrevantCore/Networking/UriReference.h"

namespace BrevantCore {

namespace {

// Plain ASCII ranges, so the result does not depend on the locale, and bytes above 127, negative
// where char is signed, are simply refused.
bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isUnreserved(char c)
{
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isSubDelim(char c)
{
    switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
        return true;
    default:
        return false;
    }
}

// True when every character is unreserved, a sub-delimiter, one of `extra`, or part of a
// well-formed %XX escape.
bool consistsOf(std::string_view text, std::string_view extra)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text: "%4" has size 2, so 0 + 2 >= 2 refuses it,
            // while "%41" passes.
            if (i + 2 >= text.size()) {
                return false;
            }
            if (!isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) {
                return false;
            }
            i += 2;
        } else if (!isUnreserved(c) && !isSubDelim(c) && extra.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

bool isScheme(std::string_view text)
{
    if (text.empty() || !isAlpha(text.front())) {
        return false;
    }
    for (char c : text) {
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

std::optional<UriReference::Authority> parseAuthority(std::string_view text)
{
    UriReference::Authority authority;
    // Splits at the first '@'. A second one ends up in the host, where the check refuses it, so
    // "a@b@c" does not parse. An empty part before '@' is kept as an empty string, distinct from
    // no user information.
    if (const auto at = text.find('@'); at != std::string_view::npos) {
        const auto userInfo = text.substr(0, at);
        if (!consistsOf(userInfo, ":")) {
            return std::nullopt;
        }
        authority.userInfo = std::string(userInfo);
        text.remove_prefix(at + 1);
    }
    // What follows the host: empty, or the port with its leading colon.
    std::string_view rest;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        // An IPv6 address, a future IP literal or an address with a zone identifier; which one
        // it is, and whether it is acceptable as a target, is decided by the caller.
        if (close == std::string_view::npos || close == 1 || !consistsOf(text.substr(1, close - 1), ":")) {
            return std::nullopt;
        }
        authority.host = std::string(text.substr(0, close + 1));
        rest = text.substr(close + 1);
    } else {
        // IP literals were handled above, so the first colon can only start the port; without one,
        // substr takes the whole text as host.
        const auto colon = text.find(':');
        const auto host = text.substr(0, colon);
        if (!consistsOf(host, "")) {
            return std::nullopt;
        }
        authority.host = std::string(host);
        rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
    }
    if (!rest.empty()) {
        // Only a bracketed host can get here with something else, as in "[::1]x".
        if (rest.front() != ':') {
            return std::nullopt;
        }
        const auto digits = rest.substr(1);
        // Digits only, with no range check: "99999" is kept as written. "host:" passes too and
        // leaves the port unset.
        for (char c : digits) {
            if (!isDigit(c)) {
                return std::nullopt;
            }
        }
        if (!digits.empty()) {
            authority.port = std::string(digits);
        }
    }
    return authority;
}

} // namespace

std::optional<UriReference> UriReference::parse(std::string_view text)
{
    UriReference reference;

    // The split of RFC 3986 appendix B; each component is then checked against its grammar.
    // A colon before the first '/', '?' or '#' always ends a scheme, so a relative reference
    // whose first segment has a colon is refused here, as the grammar wants.
    const auto schemeEnd = text.find_first_of(":/?#");
    if (schemeEnd != std::string_view::npos && text[schemeEnd] == ':') {
        const auto scheme = text.substr(0, schemeEnd);
        if (!isScheme(scheme)) {
            return std::nullopt;
        }
        reference.scheme_ = std::string(scheme);
        text.remove_prefix(schemeEnd + 1);
    }
    if (text.substr(0, 2) == "//") {
        text.remove_prefix(2);
        const auto authorityEnd = text.find_first_of("/?#");
        auto authority = parseAuthority(text.substr(0, authorityEnd));
        if (!authority) {
            return std::nullopt;
        }
        reference.authority_ = std::move(authority);
        text = authorityEnd == std::string_view::npos ? std::string_view() : text.substr(authorityEnd);
    }
    // The fragment must come off before the query, since it may itself contain '?': "a#b?c" has
    // the fragment "b?c" and no query. A second '#' fails the check.
    if (const auto hash = text.find('#'); hash != std::string_view::npos) {
        const auto fragment = text.substr(hash + 1);
        if (!consistsOf(fragment, ":@/?")) {
            return std::nullopt;
        }
        reference.fragment_ = std::string(fragment);
        text = text.substr(0, hash);
    }
    if (const auto question = text.find('?'); question != std::string_view::npos) {
        const auto query = text.substr(question + 1);
        if (!consistsOf(query, ":@/?")) {
            return std::nullopt;
        }
        reference.query_ = std::string(query);
        text = text.substr(0, question);
    }
    // After an authority this is empty or starts with '/', because the authority ran up to the
    // first '/', '?' or '#'.
    if (!consistsOf(text, ":@/")) {
        return std::nullopt;
    }
    reference.path_ = std::string(text);
    return reference;
}

std::optional<std::string> UriReference::percentDecoded(std::string_view text)
{
    // Valid only for hex digits; the loop below checks both characters before calling it.
    const auto value = [](char c) {
        return isDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : c - 'A' + 10;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) {
            return std::nullopt;
        }
        // "%4a" gives 4 * 16 + 10 = 74, the letter 'J'. The result can be any byte, zero included,
        // and need not be valid UTF-8. Output is not scanned again, so "%2541" becomes "%41".
        out += static_cast<char>(value(text[i + 1]) * 16 + value(text[i + 2]));
        i += 2;
    }
    return out;
}

} // namespace BrevantCore
