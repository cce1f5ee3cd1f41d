/*
 * Passes each check to the wrapped port checker and returns its answer, timing the call as
 * "connect probe".
 */
#pragma once

#include "bench/support/CallTimes.h"

#include "BrevantCore/Process/PortChecking.h"

#include <memory>

namespace BrevantBench {

// The real port checker, timed.
class TimedPortChecker final : public BrevantCore::PortChecking {
public:
    TimedPortChecker(std::shared_ptr<BrevantCore::PortChecking> inner, CallTimes& times)
        : inner_(std::move(inner)), times_(times)
    {
    }
    bool isListening(const std::string& host, std::int64_t port) override
    {
        // Declared before the return so that it is destroyed only after the inner call has
        // finished.
        CallTimes::Scope scope(times_, "connect probe");
        return inner_->isListening(host, port);
    }

private:
    std::shared_ptr<BrevantCore::PortChecking> inner_;
    CallTimes& times_;
};

} // namespace BrevantBench
