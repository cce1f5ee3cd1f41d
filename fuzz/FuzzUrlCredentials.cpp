// A discovery URL may carry a user name and password in any spelling libcurl accepts; no
// spelling may bring them into a log line or an error text.
#include "BrevantCore/Models/Url.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto url = BrevantCore::Url::parse(text);
    if (!url) {
        return 0;
    }
    const auto redacted = url->redactedString();
    if (!url->hasUserInfo()) {
        // Nothing to remove: the URL and any message stay as they are.
        if (redacted != text || url->withoutCredentials("at " + text) != "at " + text) {
            __builtin_trap();
        }
        return 0;
    }
    // Read back, the redacted URL names only the placeholder user, without a password.
    const auto again = BrevantCore::Url::parse(redacted);
    if (!again || again->userInfo() != "***") {
        __builtin_trap();
    }
    // A message quoting the URL as given keeps no trace of the user information (unless the
    // URL's own path repeats it, which then shows in the redacted URL too).
    const auto authority = url->userInfo() + "@" + url->host();
    const auto message = url->withoutCredentials("url " + text + " failed");
    if (!url->userInfo().empty() && url->userInfo().find_first_not_of('*') != std::string::npos &&
        redacted.find(authority) == std::string::npos && message.find(authority) != std::string::npos) {
        __builtin_trap();
    }
    return 0;
}
