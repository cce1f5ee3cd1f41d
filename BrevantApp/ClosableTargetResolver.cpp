#include "BrevantApp/ClosableTargetResolver.h"

#include <stdexcept>

namespace BrevantApp {

ClosableTargetResolver::ClosableTargetResolver(std::shared_ptr<BrevantCore::DynamicTargetResolving> resolver)
    : resolver_(std::move(resolver))
{
}

BrevantCore::TargetEndpoint ClosableTargetResolver::resolve(const BrevantCore::Url& discoveryURL)
{
    if (closed_) {
        throw std::runtime_error("target lookup skipped: Quorel is quitting");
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
