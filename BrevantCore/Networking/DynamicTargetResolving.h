#pragma once

#include "BrevantCore/Models/TargetEndpoint.h"
#include "BrevantCore/Models/Url.h"
#include "BrevantCore/Networking/LookupCancelled.h"

#include <optional>

namespace BrevantCore {

// Finds the current remote target from the discovery URL.
class DynamicTargetResolving {
public:
    virtual ~DynamicTargetResolving() = default;

    // One lookup; blocks the calling thread until it answers, fails or is cancelled.
    // Raises TargetResolverError or the HTTP client's error, and LookupCancelled when it
    // was cancelled.
    virtual TargetEndpoint resolve(const Url& discoveryURL) = 0;

    // The lookup, or the fallback when it fails and one is given. A cancelled lookup is no
    // failure: LookupCancelled passes through.
    TargetEndpoint resolve(const Url& discoveryURL, const std::optional<TargetEndpoint>& fallback)
    {
        try {
            return resolve(discoveryURL);
        } catch (const LookupCancelled&) {
            throw;
        } catch (...) {
            if (fallback) {
                return *fallback;
            }
            throw;
        }
    }

    // Ends a lookup in flight (from any thread) with LookupCancelled, so that quitting never
    // waits for a hung discovery server. Later lookups are not affected.
    virtual void cancelCurrentLookup() {}
};

} // namespace BrevantCore
