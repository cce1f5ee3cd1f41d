#pragma once

#include "BrevantCore/Networking/DynamicTargetResolving.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace BrevantTest {

// A target resolver with scripted answers, for controller tests. Each lookup takes the next
// scripted answer; the last one keeps being given until a newer one is scripted. Lookups can be
// held until released (a slow discovery server); cancelCurrentLookup ends a held lookup
// with a "lookup cancelled" error, as the real client's cancellation does.
class FakeTargetResolver final : public BrevantCore::DynamicTargetResolving {
public:
    using Answer = std::variant<BrevantCore::TargetEndpoint, std::exception_ptr>;

    void answer(const std::string& host, std::int64_t port);
    // The lookup raises std::runtime_error with this text.
    void fail(const std::string& message);
    template <class E> void failWith(const E& error) { script(std::make_exception_ptr(error)); }
    void script(Answer next);

    // From now on lookups wait until release() (or a cancel) before answering.
    void hold();
    // Lets held lookups and all later ones answer at once.
    void release();
    // Waits until `count` lookups have begun; false when that does not happen in time.
    bool waitForLookups(int count, std::chrono::milliseconds timeLimit = std::chrono::seconds(10));

    int lookupCount() const;
    std::vector<std::string> requestedURLs() const;

    using BrevantCore::DynamicTargetResolving::resolve;
    BrevantCore::TargetEndpoint resolve(const BrevantCore::Url& discoveryURL) override;
    void cancelCurrentLookup() override;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Answer> answers_;
    std::vector<std::string> urls_;
    bool frontGiven_ = false;
    bool holding_ = false;
    int cancelGeneration_ = 0;
};

} // namespace BrevantTest
