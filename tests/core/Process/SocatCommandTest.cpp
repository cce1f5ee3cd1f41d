/*
 * Checks how a listen host, a listen port and a target become socat's argument list, and which
 * inputs are refused instead. Each table row holds the inputs and one expected outcome: the full
 * argument list, a listen port error, or a host or target port error. One parameterized test
 * builds the command and compares whatever comes out, a value or an exception, with the row.
 * Targets are read from JSON so that bad ones get as far as the command's own checks.
 */
#include "BrevantCore/Process/SocatCommand.h"

#include "BrevantCore/Models/ForwarderConfig.h"

#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>

using BrevantCore::ForwarderConfig;
using BrevantCore::SocatCommand;
using BrevantCore::TargetEndpoint;

namespace {

using Expected =
    std::variant<std::vector<std::string>, ForwarderConfig::ValidationError, TargetEndpoint::ValidationError>;

// One row of the table. The alternative held by expected decides whether the command has to be
// built or refused, and with which type of error.
struct CommandCase {
    const char* name;
    std::string listenHost;
    std::int64_t listenPort;
    std::string targetHost;
    Expected expected;
    // Placed last with a default, so that only rows about the target port have to give one.
    std::int64_t targetPort = 3260;
    // Lets the test framework print a row by its name when a case fails.
    friend std::ostream& operator<<(std::ostream& out, const CommandCase& row) { return out << row.name; }
};

// A target read back from the config file skips validation; this builds one like that.
TargetEndpoint storedTarget(const std::string& host, std::int64_t port)
{
    return TargetEndpoint::fromJson(nlohmann::json{{"host", host}, {"port", port}});
}

class SocatCommandArguments : public testing::TestWithParam<CommandCase> {};

TEST_P(SocatCommandArguments, BuildsOrRefuses)
{
    const auto& c = GetParam();
    // Built outside the try block: a bad target must pass through here without an exception, so
    // that a refusal caught below can only come from SocatCommand.
    const auto target = storedTarget(c.targetHost, c.targetPort);
    try {
        const SocatCommand command("/usr/bin/socat", c.listenHost, c.listenPort, target);
        // Getting here means that nothing was thrown, so a row expecting an error fails at this
        // point.
        ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(c.expected)) << "built a command";
        EXPECT_EQ(command.arguments(), std::get<std::vector<std::string>>(c.expected));
        EXPECT_EQ(command.executableURL(), "/usr/bin/socat");
    } catch (const ForwarderConfig::ValidationError& error) {
        // The alternative is checked before std::get, which would throw on a mismatch and hide the
        // error that was really raised.
        ASSERT_TRUE(std::holds_alternative<ForwarderConfig::ValidationError>(c.expected))
            << error.description();
        EXPECT_EQ(error, std::get<ForwarderConfig::ValidationError>(c.expected)) << error.description();
    } catch (const TargetEndpoint::ValidationError& error) {
        ASSERT_TRUE(std::holds_alternative<TargetEndpoint::ValidationError>(c.expected))
            << error.description();
        EXPECT_EQ(error, std::get<TargetEndpoint::ValidationError>(c.expected)) << error.description();
    }
}

using Args = std::vector<std::string>;
using PortError = ForwarderConfig::ValidationError;
using HostError = TargetEndpoint::ValidationError;

// Both port ranges are tested at their edges: 1024 and 65535 are accepted for listening while 1023
// and 65536 are refused, and a target port may go down to 1. An IPv6 listen host switches to
// TCP6-LISTEN and is bracketed once, so "::1" and "[::1]" both give bind=[::1]. Commas and "!!"
// have a meaning in socat addresses, so a host holding them is refused rather than passed on. In
// the wrapping row 83618 - 65536 = 18082, which would make the forwarder connect to its own
// listener.
INSTANTIATE_TEST_SUITE_P(
    Cases, SocatCommandArguments,
    testing::Values(
        CommandCase{"IPv4", "127.0.0.1", 18082, "192.0.2.10",
                    Args{"-b", "262144", "TCP-LISTEN:18082,bind=127.0.0.1,reuseaddr,fork",
                         "TCP:192.0.2.10:3260,nodelay,keepalive"}},
        CommandCase{"AllInterfaces", "0.0.0.0", 18082, "192.0.2.10",
                    Args{"-b", "262144", "TCP-LISTEN:18082,bind=0.0.0.0,reuseaddr,fork",
                         "TCP:192.0.2.10:3260,nodelay,keepalive"}},
        CommandCase{"HostNames", "localhost", 20000, "iscsi-01.example.org",
                    Args{"-b", "262144", "TCP-LISTEN:20000,bind=localhost,reuseaddr,fork",
                         "TCP:iscsi-01.example.org:3260,nodelay,keepalive"}},
        CommandCase{"IPv6TargetInBrackets", "127.0.0.1", 18082, "::1",
                    Args{"-b", "262144", "TCP-LISTEN:18082,bind=127.0.0.1,reuseaddr,fork",
                         "TCP:[::1]:3260,nodelay,keepalive"}},
        CommandCase{"IPv6ListenHostUsesTcp6", "::1", 18082, "fd00::5",
                    Args{"-b", "262144", "TCP6-LISTEN:18082,bind=[::1],reuseaddr,fork",
                         "TCP:[fd00::5]:3260,nodelay,keepalive"}},
        CommandCase{"BracketedIPv6ListenHost", "[::1]", 18082, "192.0.2.10",
                    Args{"-b", "262144", "TCP6-LISTEN:18082,bind=[::1],reuseaddr,fork",
                         "TCP:192.0.2.10:3260,nodelay,keepalive"}},
        CommandCase{"LowestListenPort", "127.0.0.1", 1024, "192.0.2.10",
                    Args{"-b", "262144", "TCP-LISTEN:1024,bind=127.0.0.1,reuseaddr,fork",
                         "TCP:192.0.2.10:3260,nodelay,keepalive"}},
        CommandCase{"HighestListenPort", "127.0.0.1", 65535, "192.0.2.10",
                    Args{"-b", "262144", "TCP-LISTEN:65535,bind=127.0.0.1,reuseaddr,fork",
                         "TCP:192.0.2.10:3260,nodelay,keepalive"}},
        CommandCase{"PortBelowRange", "127.0.0.1", 1023, "192.0.2.10", PortError::invalidListenPort(1023)},
        CommandCase{"PortAboveRange", "127.0.0.1", 65536, "192.0.2.10", PortError::invalidListenPort(65536)},
        CommandCase{"PortZero", "127.0.0.1", 0, "192.0.2.10", PortError::invalidListenPort(0)},
        CommandCase{"NegativePort", "127.0.0.1", -1, "192.0.2.10", PortError::invalidListenPort(-1)},
        CommandCase{"PortCheckedBeforeHost", "a,b", 80, "192.0.2.10", PortError::invalidListenPort(80)},
        CommandCase{"ListenHostAddingOption", "127.0.0.1,fork,su=root", 18082, "192.0.2.10",
                    HostError::invalidHost("127.0.0.1,fork,su=root")},
        CommandCase{"ListenHostChainingAddress", "127.0.0.1!!EXEC:sh", 18082, "192.0.2.10",
                    HostError::invalidHost("127.0.0.1!!EXEC:sh")},
        CommandCase{"ListenHostWithSpace", "127.0.0.1 x", 18082, "192.0.2.10",
                    HostError::invalidHost("127.0.0.1 x")},
        CommandCase{"EmptyListenHost", "", 18082, "192.0.2.10", HostError::emptyHost()},
        CommandCase{"StoredTargetAddingOption", "127.0.0.1", 18082, "10.0.0.1,connect-timeout=1",
                    HostError::invalidHost("10.0.0.1,connect-timeout=1")},
        // A stored target's port is read back unchecked; socat would wrap 83618 to 18082.
        CommandCase{"LowestTargetPort", "127.0.0.1", 18082, "192.0.2.10",
                    Args{"-b", "262144", "TCP-LISTEN:18082,bind=127.0.0.1,reuseaddr,fork",
                         "TCP:192.0.2.10:1,nodelay,keepalive"},
                    1},
        CommandCase{"HighestTargetPort", "127.0.0.1", 18082, "192.0.2.10",
                    Args{"-b", "262144", "TCP-LISTEN:18082,bind=127.0.0.1,reuseaddr,fork",
                         "TCP:192.0.2.10:65535,nodelay,keepalive"},
                    65535},
        CommandCase{"StoredTargetPortZero", "127.0.0.1", 18082, "192.0.2.10", HostError::invalidPort(0), 0},
        CommandCase{"StoredTargetPortNegative", "127.0.0.1", 18082, "192.0.2.10", HostError::invalidPort(-1),
                    -1},
        CommandCase{"StoredTargetPortWrapping", "127.0.0.1", 18082, "127.0.0.1",
                    HostError::invalidPort(83618), 83618},
        CommandCase{"StoredTargetPortLargest", "127.0.0.1", 18082, "192.0.2.10",
                    HostError::invalidPort(std::numeric_limits<std::int64_t>::max()),
                    std::numeric_limits<std::int64_t>::max()},
        CommandCase{"StoredTargetPortSmallest", "127.0.0.1", 18082, "192.0.2.10",
                    HostError::invalidPort(std::numeric_limits<std::int64_t>::min()),
                    std::numeric_limits<std::int64_t>::min()}),
    [](const testing::TestParamInfo<CommandCase>& row) { return std::string(row.param.name); });

TEST(SocatCommand, EqualityFollowsExecutableAndArguments)
{
    const TargetEndpoint target("192.0.2.10", 3260);
    const SocatCommand first("/usr/bin/socat", "127.0.0.1", 18082, target);
    // A separately built command with the same inputs is equal, so the comparison goes by value.
    EXPECT_EQ(first, SocatCommand("/usr/bin/socat", "127.0.0.1", 18082, target));
    EXPECT_NE(first, SocatCommand("/opt/socat", "127.0.0.1", 18082, target));
    // The listen port has no part of its own in this comparison; it counts because 18083 changes
    // the TCP-LISTEN argument.
    EXPECT_NE(first, SocatCommand("/usr/bin/socat", "127.0.0.1", 18083, target));
}

} // namespace
