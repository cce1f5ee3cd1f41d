/*
 * Stands in for the look-up of processes that listen on a port. A test sets the answer fields
 * before the code under test calls the queries, and each query ignores its arguments and returns
 * its own field, unless a failure is set for it.
 */
#pragma once

#include "BrevantCore/Process/ListenerProbing.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace BrevantTest {

// A listener look-up with fixed answers (`listenerAnswer`, `processesAnswer`) or raised
// failures, counting the calls of each query.
class FakeListenerProbe : public BrevantCore::ListenerProbing {
public:
    std::optional<BrevantCore::ListenerProcess> listener(const std::string&, std::int64_t) override
    {
        // Counted before the failure is raised, so calls that throw are included.
        ++listenerCalls;
        if (listenerFailure) {
            std::rethrow_exception(listenerFailure);
        }
        return listenerAnswer;
    }

    std::vector<BrevantCore::ListenerProcess> processes(const std::string&, std::int64_t) override
    {
        ++processesCalls;
        if (processesFailure) {
            std::rethrow_exception(processesFailure);
        }
        return processesAnswer;
    }

    std::optional<std::int64_t> acceptedConnections(const std::string&, std::int64_t,
                                                    std::optional<std::int32_t>) override
    {
        // This query keeps no call count, unlike the other two. Its failure is separate, so it can
        // fail while the listener look-up still succeeds.
        if (connectionsFailure) {
            std::rethrow_exception(connectionsFailure);
        }
        return connectionsAnswer;
    }

    // Left unset, the answers mean that no listener, no connection count and no process was found.
    std::optional<BrevantCore::ListenerProcess> listenerAnswer;
    std::optional<std::int64_t> connectionsAnswer;
    // A null pointer means no failure; once set, it is raised on each call until the test clears
    // it.
    std::exception_ptr connectionsFailure;
    std::vector<BrevantCore::ListenerProcess> processesAnswer;
    std::exception_ptr listenerFailure;
    std::exception_ptr processesFailure;
    int listenerCalls = 0;
    int processesCalls = 0;
};

} // namespace BrevantTest
