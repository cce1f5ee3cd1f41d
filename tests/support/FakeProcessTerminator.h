#pragma once

#include "BrevantCore/Process/ProcessTerminating.h"

#include <cstdint>
#include <map>
#include <set>
#include <system_error>
#include <vector>

namespace BrevantTest {

// Records the pids it is asked to terminate; a pid listed in `refusals` raises
// std::system_error with that errno instead (after being recorded). Every pid is our own
// user's but those listed in `otherUsers`, and runs but those listed in `suspended`.
class FakeProcessTerminator : public BrevantCore::ProcessTerminating {
public:
    void terminate(std::int32_t processIdentifier) override
    {
        calls.push_back(processIdentifier);
        if (const auto refusal = refusals.find(processIdentifier); refusal != refusals.end()) {
            throw std::system_error(refusal->second, std::generic_category(), "kill");
        }
    }

    bool isOwnProcess(std::int32_t processIdentifier) override
    {
        return otherUsers.count(processIdentifier) == 0;
    }

    bool isSuspended(std::int32_t processIdentifier) override
    {
        return suspended.count(processIdentifier) != 0;
    }

    std::map<std::int32_t, int> refusals;
    std::set<std::int32_t> otherUsers;
    std::set<std::int32_t> suspended;
    std::vector<std::int32_t> calls;
};

} // namespace BrevantTest
