/*
 * Answers target look-ups from a script, and can hold a look-up open so that a test can act while
 * it is under way. Tests add answers or failures, and resolve() records the URL, waits while held,
 * then returns or throws the current answer. One mutex guards all the state, and one condition
 * variable serves both the held look-ups and the tests waiting for them.
 */
#include "support/FakeTargetResolver.h"

#include <stdexcept>

namespace BrevantTest {

void FakeTargetResolver::answer(const std::string& host, std::int64_t port)
{
    script(BrevantCore::TargetEndpoint(host, port));
}

void FakeTargetResolver::fail(const std::string& message)
{
    script(std::make_exception_ptr(std::runtime_error(message)));
}

// Adding an answer wakes nobody: resolve() waits only for a release or a cancel, and fails at once
// if the script is empty.
void FakeTargetResolver::script(Answer next)
{
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(next));
}

void FakeTargetResolver::hold()
{
    std::lock_guard lock(mutex_);
    holding_ = true;
}

void FakeTargetResolver::release()
{
    {
        std::lock_guard lock(mutex_);
        holding_ = false;
    }
    changed_.notify_all();
}

bool FakeTargetResolver::waitForLookups(int count, std::chrono::milliseconds timeLimit)
{
    std::unique_lock lock(mutex_);
    // Look-ups are counted from the first one on, so a test asking for a second look-up passes 2.
    // The result is false if the time runs out.
    return changed_.wait_for(lock, timeLimit, [&] { return static_cast<int>(urls_.size()) >= count; });
}

int FakeTargetResolver::lookupCount() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(urls_.size());
}

std::vector<std::string> FakeTargetResolver::requestedURLs() const
{
    std::lock_guard lock(mutex_);
    return urls_;
}

BrevantCore::TargetEndpoint FakeTargetResolver::resolve(const BrevantCore::Url& discoveryURL)
{
    std::unique_lock lock(mutex_);
    // Recorded before the wait, so waitForLookups() can return while this look-up is still held.
    urls_.push_back(discoveryURL.absoluteString());
    changed_.notify_all();
    // A cancel counts only if it comes after this point. If the number is 2 here and a cancel
    // makes it 3, this look-up throws, while a later one starts from 3 and is unaffected. A
    // cancelled look-up uses up no answer.
    const int generation = cancelGeneration_;
    changed_.wait(lock, [&] { return !holding_ || cancelGeneration_ != generation; });
    if (cancelGeneration_ != generation) {
        throw BrevantCore::LookupCancelled("lookup cancelled");
    }
    if (answers_.empty()) {
        throw std::runtime_error("no scripted answer");
    }
    // The answer given last stays in front, to be repeated, until a newer one is scripted.
    if (frontGiven_ && answers_.size() > 1) {
        // With A and B scripted before the first look-up, the calls give A, B, B and so on;
        // failures repeat in the same way.
        answers_.pop_front();
    }
    frontGiven_ = true;
    const Answer current = answers_.front();
    if (const auto* error = std::get_if<std::exception_ptr>(&current)) {
        std::rethrow_exception(*error);
    }
    return std::get<BrevantCore::TargetEndpoint>(current);
}

void FakeTargetResolver::cancelCurrentLookup()
{
    {
        std::lock_guard lock(mutex_);
        // A counter, unlike a flag, needs no reset and ends each look-up held at this moment.
        ++cancelGeneration_;
    }
    changed_.notify_all();
}

} // namespace BrevantTest
