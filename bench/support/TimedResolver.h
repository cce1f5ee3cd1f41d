/*
 * Forwards look-ups and cancellations to the wrapped resolver; only the look-ups are timed, under
 * "lookup". A look-up that throws still ends its scope, and the exception reaches the caller.
 */
#pragma once

#include "bench/support/CallTimes.h"

#include "BrevantCore/Networking/DynamicTargetResolving.h"

#include <memory>

namespace BrevantBench {

// The real target resolver, timed.
class TimedResolver final : public BrevantCore::DynamicTargetResolving {
public:
    TimedResolver(std::shared_ptr<BrevantCore::DynamicTargetResolving> inner, CallTimes& times)
        : inner_(std::move(inner)), times_(times)
    {
    }
    using DynamicTargetResolving::resolve;
    BrevantCore::TargetEndpoint resolve(const BrevantCore::Url& discoveryURL) override
    {
        CallTimes::Scope scope(times_, "lookup");
        return inner_->resolve(discoveryURL);
    }
    // Opens no scope, so a cancellation adds no entry of its own.
    void cancelCurrentLookup() override { inner_->cancelCurrentLookup(); }

private:
    std::shared_ptr<BrevantCore::DynamicTargetResolving> inner_;
    CallTimes& times_;
};

} // namespace BrevantBench
