/*
 * Holds the outcome of a request, built only through two factories so that an answer that was not
 * HTTP has status 0 and no headers.
 */
#include "BrevantCore/Networking/HttpResponse.h"

#include <algorithm>

namespace BrevantCore {

namespace {

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    // Folds only ASCII letters, whatever the locale.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // The size test comes first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace

HttpResponse::HttpResponse(bool isHttp, long statusCode, Headers headers)
    : isHttp_(isHttp), statusCode_(statusCode), headers_(std::move(headers))
{
}

HttpResponse HttpResponse::http(long statusCode, Headers headers)
{
    return HttpResponse(true, statusCode, std::move(headers));
}

HttpResponse HttpResponse::notHttp()
{
    return HttpResponse(false, 0, {});
}

std::optional<std::string> HttpResponse::header(std::string_view name) const
{
    // With duplicates the first field wins; an empty value is still returned, unlike a missing
    // field.
    for (const auto& [fieldName, value] : headers_) {
        if (equalIgnoringCase(fieldName, name)) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace BrevantCore
