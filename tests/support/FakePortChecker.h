#pragma once

#include "BrevantCore/Process/PortChecking.h"

#include <cstdint>
#include <deque>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace BrevantTest {

// A connect probe with scripted answers: each call takes the next entry of `answers`, then
// falls back to `defaultAnswer`. `failure`, when set, is raised instead. Calls are recorded.
class FakePortChecker : public BrevantCore::PortChecking {
public:
    bool isListening(const std::string& host, std::int64_t port) override
    {
        calls.emplace_back(host, port);
        if (failure) {
            std::rethrow_exception(failure);
        }
        if (answers.empty()) {
            return defaultAnswer;
        }
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::deque<bool> answers;
    bool defaultAnswer = false;
    std::exception_ptr failure;
    std::vector<std::pair<std::string, std::int64_t>> calls;
};

} // namespace BrevantTest
