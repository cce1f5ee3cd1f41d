#include "BrevantApp/Service/ClosableTargetResolver.h"

#include "BrevantCore/Networking/LookupCancelled.h"

namespace BrevantApp {

ClosableTargetResolver::ClosableTargetResolver(std::shared_ptr<BrevantCore::DynamicTargetResolving> resolver)
    : resolver_(std::move(resolver))
{
}

BrevantCore::TargetEndpoint ClosableTargetResolver::resolve(const BrevantCore::Url& discoveryURL)
{
    if (closed_) {
        // Called off, not failed: the operation must not fall back to the cached target.
        throw BrevantCore::LookupCancelled("target lookup skipped: Quorel is quitting");
    }
    return resolver_->resolve(discoveryURL);
}

void ClosableTargetResolver::cancelCurrentLookup()
{
    resolver_->cancelCurrentLookup();
}

void ClosableTargetResolver::close()
{
    // Closed first: a lookup that starts between the two steps is refused, not missed.
    closed_ = true;
    resolver_->cancelCurrentLookup();
}

} // namespace BrevantApp
