#pragma once

#include "BrevantCore/Networking/DynamicTargetResolving.h"

#include <atomic>
#include <memory>

namespace BrevantApp {

// The controller's target resolver, with a switch for quitting: once closed, the lookup in
// flight ends at once and every later one is refused at once, both with LookupCancelled, so
// that the operation waiting for it ends instead of falling back to the cached target. Quitting then never
// waits for a hung server, not even for a lookup that an operation queued before the quit starts after the
// cancel. Thread-safe.
class ClosableTargetResolver : public BrevantCore::DynamicTargetResolving {
public:
    explicit ClosableTargetResolver(std::shared_ptr<BrevantCore::DynamicTargetResolving> resolver);

    using BrevantCore::DynamicTargetResolving::resolve;
    BrevantCore::TargetEndpoint resolve(const BrevantCore::Url& discoveryURL) override;
    void cancelCurrentLookup() override;

    // Ends the lookup in flight and refuses every later one. Idempotent.
    void close();

private:
    std::shared_ptr<BrevantCore::DynamicTargetResolving> resolver_;
    std::atomic<bool> closed_{false};
};

} // namespace BrevantApp
