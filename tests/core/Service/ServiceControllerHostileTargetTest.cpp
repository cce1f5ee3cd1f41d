// Targets no forwarder may be started on, from a discovery answer and from the stored
// config alike: one that leads back into the forwarder's own listener (socat would connect
// to itself for every connection until fork fails), and a stored port outside 1-65535
// (socat would wrap it, or never connect). The start fails with a clear error and nothing is
// launched or signalled.

#include "core/Service/ControllerHarness.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

using BrevantCore::ServiceStatus;
using BrevantCore::TargetEndpoint;
using BrevantTest::ControllerHarness;

TargetEndpoint storedTarget(const std::string& host, std::int64_t port)
{
    return TargetEndpoint::fromJson(nlohmann::json{{"host", host}, {"port", port}});
}

struct HostileTargetCase {
    const char* name;
    // Where the target comes from: discovery answers it, or discovery fails and the stored
    // one is used.
    bool fromDiscovery;
    std::string host;
    std::int64_t port;
    std::string error;
    friend std::ostream& operator<<(std::ostream& out, const HostileTargetCase& row)
    {
        return out << row.name;
    }
};

class HostileTarget : public testing::TestWithParam<HostileTargetCase>, protected ControllerHarness {};

TEST_P(HostileTarget, StartFailsWithTheReasonAndLaunchesNothing)
{
    const auto& row = GetParam();
    if (row.fromDiscovery) {
        loadWith(config());
        resolver->script(TargetEndpoint(row.host, row.port));
    } else {
        loadWith(config(storedTarget(row.host, row.port)));
        resolver->fail("Could not connect to server");
    }
    // A foreign forwarder holds the port: refusing must not clear it either.
    occupy("socat", 777);

    const auto snapshot = controller->start();

    EXPECT_EQ(snapshot.status, ServiceStatus::failed);
    EXPECT_EQ(snapshot.lastError, row.error);
    const auto lines = logLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ERROR: Failed to start service: " + row.error),
              lines.end())
        << testing::PrintToString(lines);
    EXPECT_TRUE(launcher->commands.empty());
    EXPECT_TRUE(terminator->calls.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileTarget,
    testing::Values(HostileTargetCase{"DiscoveredLoopback", true, "127.0.0.1", 18082,
                                      R"(targetIsListenEndpoint(host: "127.0.0.1", port: 18082))"},
                    HostileTargetCase{"DiscoveredLocalhost", true, "localhost", 18082,
                                      R"(targetIsListenEndpoint(host: "localhost", port: 18082))"},
                    HostileTargetCase{"DiscoveredZero", true, "0", 18082,
                                      R"(targetIsListenEndpoint(host: "0", port: 18082))"},
                    HostileTargetCase{"DiscoveredMappedLoopback", true, "[::ffff:127.0.0.1]", 18082,
                                      R"(targetIsListenEndpoint(host: "::ffff:127.0.0.1", port: 18082))"},
                    HostileTargetCase{"StoredLoopback", false, "127.0.0.1", 18082,
                                      R"(targetIsListenEndpoint(host: "127.0.0.1", port: 18082))"},
                    HostileTargetCase{"StoredPortWrappingOntoTheListenPort", false, "127.0.0.1",
                                      18082 + 65536, "invalidPort(83618)"},
                    HostileTargetCase{"StoredPortZero", false, "192.0.2.10", 0, "invalidPort(0)"},
                    HostileTargetCase{"StoredPortNegative", false, "192.0.2.10", -1, "invalidPort(-1)"},
                    HostileTargetCase{"StoredPortLargest", false, "192.0.2.10",
                                      std::numeric_limits<std::int64_t>::max(),
                                      "invalidPort(9223372036854775807)"}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
