// Which targets lead back into the forwarder's own listener, answered with the system's own
// resolver and interface list: the spellings a discovery answer or a hand-edited config
// could use for this machine.

#include "BrevantCore/Process/ListenEndpoint.h"
#include "BrevantCore/Process/SystemAddressResolver.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using BrevantCore::IpAddress;
using BrevantCore::ListenEndpoint;
using BrevantCore::SystemAddressResolver;
using BrevantCore::TargetEndpoint;

constexpr std::int64_t listenPort = 18082;

TargetEndpoint storedTarget(const std::string& host, std::int64_t port)
{
    return TargetEndpoint::fromJson(nlohmann::json{{"host", host}, {"port", port}});
}

TEST(ListenEndpointSelfTarget, EverySpellingOfThisMachineOnTheListenPortIsRefused)
{
    SystemAddressResolver resolver;
    struct Case {
        std::string listenHost;
        std::string targetHost;
        std::int64_t targetPort;
        bool reachesListener;
    };
    std::vector<Case> cases = {
        {"127.0.0.1", "127.0.0.1", listenPort, true},
        {"127.0.0.1", "localhost", listenPort, true},
        {"127.0.0.1", "0", listenPort, true},
        {"127.0.0.1", "0.0.0.0", listenPort, true},
        {"127.0.0.1", "127.1", listenPort, true},
        {"127.0.0.1", "127.0.0.2", listenPort, true},
        {"127.0.0.1", "::ffff:127.0.0.1", listenPort, true},
        {"127.0.0.1", "::1", listenPort, true},
        {"127.0.0.1", "::", listenPort, true},
        {"::1", "0:0:0:0:0:0:0:1", listenPort, true},
        {"0.0.0.0", "localhost", listenPort, true},
        // Another port of this machine is a real (if unusual) target.
        {"127.0.0.1", "127.0.0.1", listenPort + 1, false},
        {"127.0.0.1", "localhost", 3260, false},
        {"127.0.0.1", "192.0.2.10", listenPort, false},
        {"127.0.0.1", "2001:db8::10", listenPort, false},
        // A name that does not resolve cannot be told; socat then fails to connect anyway.
        {"127.0.0.1", "no-such-host.invalid", listenPort, false},
    };
    for (const auto& own : resolver.ownAddresses()) {
        if (!own.isLoopback() && own.family() == IpAddress::Family::v4) {
            cases.push_back({"0.0.0.0", own.text(), listenPort, true});
            cases.push_back({"127.0.0.1", own.text(), listenPort, true});
            cases.push_back({"127.0.0.1", own.text(), listenPort - 1, false});
        }
    }
    for (const auto& c : cases) {
        const ListenEndpoint endpoint(c.listenHost, listenPort, resolver);
        EXPECT_EQ(endpoint.isReachedBy(storedTarget(c.targetHost, c.targetPort)), c.reachesListener)
            << c.listenHost << ":" << listenPort << " <- " << c.targetHost << ":" << c.targetPort;
    }
}

} // namespace
