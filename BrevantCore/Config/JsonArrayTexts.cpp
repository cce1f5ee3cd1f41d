/*
 * Walks the top-level object of a JSON text once and cuts out the raw text of the elements in the
 * array under one key. The loop in of() reads member by member and hands over to elementsAt() at
 * the wanted array. Both move the same Scanner cursor, so each step must leave it just past what
 * it read. Only member names are decoded; values are skipped by finding where they end. The
 * results are copies and do not depend on the document staying alive.
 */
#include "BrevantCore/Config/JsonArrayTexts.h"

#include <nlohmann/json.hpp>
#include <optional>

namespace BrevantCore {

namespace {

// A cursor over a document already known to be valid JSON: it only has to find where
// values end, never to check them.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text)
    {
        // A leading UTF-8 byte order mark is stepped over, as nlohmann's parser does; otherwise
        // the first take('{') would fail.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") {
            at_ = 3;
        }
    }

    bool done() const { return at_ >= text_.size(); }
    std::size_t at() const { return at_; }
    std::string_view slice(std::size_t from) const { return text_.substr(from, at_ - from); }

    // Moves the cursor past whitespace as well as looking. At the end it gives '\0', which matches
    // no character the callers ask for.
    char peek()
    {
        skipSpace();
        return done() ? '\0' : text_[at_];
    }
    bool take(char expected)
    {
        if (peek() != expected) {
            return false;
        }
        ++at_;
        return true;
    }

    // Moves past one value; false at the end of the text.
    bool skipValue()
    {
        const char first = peek();
        if (first == '"') {
            return skipString();
        }
        if (first == '{' || first == '[') {
            return skipNested();
        }
        // A number, true, false or null has no closing character, so it ends before a delimiter,
        // which stays unread for the caller's take().
        while (!done() && std::string_view(",}] \t\r\n").find(text_[at_]) == std::string_view::npos) {
            ++at_;
        }
        return true;
    }

    // The string at the cursor, decoded; nothing when it is no string.
    std::optional<std::string> readString()
    {
        if (peek() != '"') {
            return std::nullopt;
        }
        const auto from = at_;
        if (!skipString()) {
            return std::nullopt;
        }
        const auto value = nlohmann::json::parse(slice(from), nullptr, false);
        if (!value.is_string()) {
            return std::nullopt;
        }
        return value.get<std::string>();
    }

private:
    void skipSpace()
    {
        while (!done() && std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos) {
            ++at_;
        }
    }

    bool skipString()
    {
        ++at_;
        while (!done()) {
            const char c = text_[at_++];
            if (c == '\\') {
                ++at_;
            } else if (c == '"') {
                return true;
            }
        }
        return false;
    }

    bool skipNested()
    {
        // One counter serves both bracket kinds, since valid JSON nests them properly. In
        // [{"a":"]"}] it goes 1, 2, 1, 0: the bracket inside the string is never counted.
        int depth = 0;
        while (!done()) {
            const char c = text_[at_];
            if (c == '"') {
                if (!skipString()) {
                    return false;
                }
                continue;
            }
            ++at_;
            if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return true;
            }
        }
        return false;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

std::vector<std::string> elementsAt(Scanner& scanner)
{
    std::vector<std::string> elements;
    if (!scanner.take('[')) {
        return elements;
    }
    if (scanner.take(']')) {
        return elements;
    }
    do {
        // Called to skip the whitespace, so that the slice starts at the element's first
        // character.
        scanner.peek();
        const auto from = scanner.at();
        if (!scanner.skipValue()) {
            return {};
        }
        elements.emplace_back(scanner.slice(from));
    } while (scanner.take(','));
    return scanner.take(']') ? elements : std::vector<std::string>{};
}

} // namespace

std::vector<std::string> JsonArrayTexts::of(std::string_view document, std::string_view key)
{
    Scanner scanner(document);
    if (!scanner.take('{') || scanner.take('}')) {
        return {};
    }
    std::vector<std::string> found;
    do {
        const auto name = scanner.readString();
        if (!name || !scanner.take(':')) {
            return {};
        }
        if (*name == key && scanner.peek() == '[') {
            found = elementsAt(scanner);
        } else if (!scanner.skipValue()) {
            return {};
        }
    } while (scanner.take(','));
    return found;
}

} // namespace BrevantCore
