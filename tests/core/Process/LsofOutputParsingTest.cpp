/*
 * Checks the text side of the listener probe without running lsof: fixed output goes through both
 * static parsers, one for the listener and one for all processes on the port. The sample lines are
 * combined behind a header into table rows, and each row states both expected answers, so a change
 * to the shared matching shows in either. The rows pin down three things: which end of a
 * connection counts, which addresses a listen host covers, and which malformed lines are dropped
 * without losing their neighbours. A separate test covers how a command name is recognised as
 * socat.
 */
#include "BrevantCore/Process/LsofListenerProbe.h"

#include <gtest/gtest.h>

using BrevantCore::ListenerProcess;
using BrevantCore::LsofListenerProbe;

namespace {

// Fills the first line, which is dropped by position; without it a row would lose its first data
// line.
const std::string header = "COMMAND   PID USER   FD   TYPE DEVICE SIZE/OFF NODE NAME\n";
// The model for the other samples: command, then pid, and after the word TCP the local address and
// the state.
const std::string socatLoopback =
    "socat   11311 root    5u  IPv4  18094      0t0  TCP 127.0.0.1:18082 (LISTEN)\n";
const std::string socatAnyAddress = "socat   11312 root    5u  IPv4  18095      0t0  TCP *:18082 (LISTEN)\n";
const std::string socatIPv6Loopback =
    "socat   11313 root    6u  IPv6  18096      0t0  TCP [::1]:18082 (LISTEN)\n";
const std::string nginxIPv4 =
    "nginx     812 www     6u  IPv4  20001      0t0  TCP 127.0.0.1:18082 (LISTEN)\n";
// With nginxIPv4 this gives one process two sockets. The listen host :: takes both lines and lists
// pid 812 twice; [::1] takes this one only.
const std::string nginxIPv6 = "nginx     812 www     7u  IPv6  20002      0t0  TCP [::1]:18082 (LISTEN)\n";
// An accepted connection: the port is at the local end, left of the arrow, so pid 11320 is on the
// port without being its listener.
const std::string forkedChild =
    "socat   11320 root    6u  IPv4  18100      0t0  TCP 127.0.0.1:18082->127.0.0.1:51000 (ESTABLISHED)\n";
// The other side of that same connection. Its local port is 51000 and 18082 is only the far end,
// so it is not on the port.
const std::string client =
    "iscsid    900 root    3u  IPv4  18101      0t0  TCP 127.0.0.1:51000->127.0.0.1:18082 (ESTABLISHED)\n";
// Its far end carries both the port and a loopback address, so a search through the whole line
// would wrongly count it.
const std::string relayToPortIPv6 =
    "socat   11330 root    7u  IPv6  18102      0t0  TCP [::1]:40000->[::1]:18082 (ESTABLISHED)\n";
const std::string relayToPortIPv4 =
    "socat   11331 root    7u  IPv4  18103      0t0  TCP 127.0.0.1:40001->127.0.0.1:18082 (ESTABLISHED)\n";
const std::string acceptedIPv6 =
    "socat   11321 root    6u  IPv6  18104      0t0  TCP [::1]:18082->[::1]:40000 (ESTABLISHED)\n";
// Split at blanks, it has "(LISTEN)" where the pid belongs, although the word TCP and a matching
// address follow. It must be skipped without disturbing the next line.
const std::string wrapped = "           18082 (LISTEN) TCP 127.0.0.1:18082\n";
const std::string namedLoopback =
    "socat   11314 root    5u  IPv4  18097      0t0  TCP localhost:18082 (LISTEN)\n";

// One row of the table. The stream operator makes GoogleTest print a failing row by its name
// instead of its raw bytes.
struct ParseCase {
    const char* name;
    std::string output;
    std::string host;
    std::int64_t port;
    std::optional<ListenerProcess> listener;
    // In the order of the output, with repeats kept, since the test compares the whole vector.
    std::vector<ListenerProcess> processes;
    friend std::ostream& operator<<(std::ostream& out, const ParseCase& row) { return out << row.name; }
};

class LsofOutputParsing : public testing::TestWithParam<ParseCase> {};

// Both parsers read the same text, so a row can expect no listener and still a process, as for a
// connection whose listener is gone.
TEST_P(LsofOutputParsing, FindsListenerAndProcesses)
{
    const auto& c = GetParam();
    EXPECT_EQ(LsofListenerProbe::parse(c.output, c.host, c.port), c.listener);
    EXPECT_EQ(LsofListenerProbe::parseProcesses(c.output, c.host, c.port), c.processes);
}

const ListenerProcess socat11311{"socat", 11311};
const ListenerProcess nginx812{"nginx", 812};

// Example: ListenerAmongConnections feeds client, socatLoopback and forkedChild for port 18082.
// The client's local port is 51000, so it drops out; 11311 listens and is the listener; 11320 has
// the port at its local end and joins the processes, giving 11311 and 11320. IdentifierOutOfRange
// uses 2147483648, one more than a signed 32-bit pid can hold, and the line is skipped rather than
// wrapped to a negative number. The row names become test names, so they must be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, LsofOutputParsing,
    testing::Values(
        ParseCase{"Empty", "", "127.0.0.1", 18082, {}, {}},
        ParseCase{"HeaderOnly", header, "127.0.0.1", 18082, {}, {}},
        // The first line is skipped by position, even when it is a data line.
        ParseCase{"FirstLineSkippedWhateverItSays", socatLoopback, "127.0.0.1", 18082, {}, {}},
        ParseCase{"LoopbackListener", header + socatLoopback, "127.0.0.1", 18082, socat11311, {socat11311}},
        ParseCase{"LocalhostNameCountsAsLoopback",
                  header + namedLoopback,
                  "127.0.0.1",
                  18082,
                  ListenerProcess{"socat", 11314},
                  {{"socat", 11314}}},
        ParseCase{"AnyAddressIsNotLoopback", header + socatAnyAddress, "127.0.0.1", 18082, {}, {}},
        ParseCase{"IPv6LoopbackIsNotIPv4Loopback", header + socatIPv6Loopback, "127.0.0.1", 18082, {}, {}},
        ParseCase{"AllInterfacesTakesTheWildcardListener",
                  header + socatAnyAddress,
                  "0.0.0.0",
                  18082,
                  ListenerProcess{"socat", 11312},
                  {{"socat", 11312}}},
        ParseCase{"OtherPortDoesNotMatch", header + socatLoopback, "127.0.0.1", 18083, {}, {}},
        // The local port is compared whole: port 1808 is not found inside 18082.
        ParseCase{"PortIsComparedWhole", header + socatLoopback, "127.0.0.1", 1808, {}, {}},
        ParseCase{"ConnectedProcessesAreNoListeners",
                  header + forkedChild + client,
                  "127.0.0.1",
                  18082,
                  {},
                  {{"socat", 11320}}},
        ParseCase{"ListenerAmongConnections",
                  header + client + socatLoopback + forkedChild,
                  "127.0.0.1",
                  18082,
                  socat11311,
                  {socat11311, {"socat", 11320}}},
        // A relay elsewhere whose far end is the port is not on it, for any listen host.
        ParseCase{
            "FarEndOnThePortIsNotOnIt", header + relayToPortIPv6 + relayToPortIPv4, "0.0.0.0", 18082, {}, {}},
        ParseCase{"AcceptedIPv6ConnectionIsOnThePort",
                  header + relayToPortIPv6 + acceptedIPv6,
                  "::",
                  18082,
                  {},
                  {{"socat", 11321}}},
        // The host test reads the local end too: a loopback client of a wildcard listener.
        ParseCase{"LoopbackFarEndDoesNotMakeALoopbackListener",
                  header +
                      "socat 11322 root 6u IPv4 1 0t0 TCP 10.0.0.5:18082->127.0.0.1:51000 (ESTABLISHED)\n",
                  "127.0.0.1",
                  18082,
                  {},
                  {}},
        ParseCase{"WrappedLineSkipped",
                  header + wrapped + socatLoopback,
                  "127.0.0.1",
                  18082,
                  socat11311,
                  {socat11311}},
        ParseCase{"IPv4AndIPv6OfOneProcess",
                  header + nginxIPv4 + nginxIPv6,
                  "::",
                  18082,
                  nginx812,
                  {nginx812, nginx812}},
        // Every listen host is matched by address, not only 127.0.0.1: the same port on the
        // other loopback address, or bound to all addresses, is another program's.
        ParseCase{"IPv6LoopbackListenHostIsNotTheIPv4Loopback",
                  header + socatLoopback + socatAnyAddress + socatIPv6Loopback,
                  "::1",
                  18082,
                  ListenerProcess{"socat", 11313},
                  {{"socat", 11313}}},
        ParseCase{
            "BracketedIPv6ListenHost", header + nginxIPv4 + nginxIPv6, "[::1]", 18082, nginx812, {nginx812}},
        ParseCase{"LocalhostListenHostIsTheIPv4Loopback",
                  header + socatIPv6Loopback + socatLoopback,
                  "localhost",
                  18082,
                  socat11311,
                  {socat11311}},
        ParseCase{"LocalhostListenHostWithOnlyTheIPv6Loopback",
                  header + socatIPv6Loopback,
                  "localhost",
                  18082,
                  {},
                  {}},
        ParseCase{"IPv4WildcardIsNotTheIPv6Wildcard",
                  header + "socat 11340 root 5u IPv6 1 0t0 TCP *:18082 (LISTEN)\n" + socatAnyAddress,
                  "0.0.0.0",
                  18082,
                  ListenerProcess{"socat", 11312},
                  {{"socat", 11312}}},
        ParseCase{"IPv6WildcardTakesIPv4Too",
                  header + socatLoopback + "socat 11340 root 5u IPv6 1 0t0 TCP *:18082 (LISTEN)\n",
                  "::",
                  18082,
                  socat11311,
                  {socat11311, {"socat", 11340}}},
        ParseCase{"MappedIPv4IsTheIPv4Address",
                  header + "socat 11341 root 5u IPv6 1 0t0 TCP [::ffff:127.0.0.1]:18082 (LISTEN)\n",
                  "127.0.0.1",
                  18082,
                  ListenerProcess{"socat", 11341},
                  {{"socat", 11341}}},
        ParseCase{"OtherAddressOfTheSameFamily",
                  header + "socat 11342 root 5u IPv4 1 0t0 TCP 127.0.0.2:18082 (LISTEN)\n",
                  "127.0.0.1",
                  18082,
                  {},
                  {}},
        ParseCase{"EmptyLinesDropped",
                  header + "\n\n" + socatLoopback + "\n",
                  "127.0.0.1",
                  18082,
                  socat11311,
                  {socat11311}},
        ParseCase{"NoTcpWord",
                  header + "socat 11311 root 5u IPv4 1 0t0 UDP 127.0.0.1:18082 (LISTEN)\n",
                  "127.0.0.1",
                  18082,
                  {},
                  {}},
        ParseCase{"TabSeparated",
                  header + "socat\t11311\troot\tTCP\t127.0.0.1:18082\t(LISTEN)\n",
                  "127.0.0.1",
                  18082,
                  socat11311,
                  {socat11311}},
        ParseCase{"SignedIdentifier",
                  header + "socat +11311 root TCP 127.0.0.1:18082 (LISTEN)\n",
                  "127.0.0.1",
                  18082,
                  socat11311,
                  {socat11311}},
        // kill would read 0 or a negative pid as a whole process group.
        ParseCase{"ZeroAndNegativeIdentifiersSkipped",
                  header + "socat 0 root TCP 127.0.0.1:18082 (LISTEN)\n" +
                      "socat -1 root TCP 127.0.0.1:18082 (LISTEN)\n",
                  "127.0.0.1",
                  18082,
                  {},
                  {}},
        ParseCase{"IdentifierOutOfRange",
                  header + "socat 2147483648 root TCP 127.0.0.1:18082 (LISTEN)\n",
                  "127.0.0.1",
                  18082,
                  {},
                  {}},
        ParseCase{"SingleField", header + "socat\n", "127.0.0.1", 18082, {}, {}}),
    [](const testing::TestParamInfo<ParseCase>& row) { return std::string(row.param.name); });

TEST(ListenerProcess, IsSocatIgnoresLetterCase)
{
    // The last name shows that "socat" may stand anywhere in the command name.
    for (const char* name : {"socat", "Socat", "SOCAT", "my-socat2"}) {
        EXPECT_TRUE((ListenerProcess{name, 1}.isSocat())) << name;
    }
    // A part of the word is not enough, and an empty name does not match.
    for (const char* name : {"nc", "soca", ""}) {
        EXPECT_FALSE((ListenerProcess{name, 1}.isSocat())) << name;
    }
}

} // namespace
