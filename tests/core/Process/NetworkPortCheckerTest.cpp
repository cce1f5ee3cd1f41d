/*
 * Checks the connect test on real loopback sockets, for its answer and for how long it takes.
 * Open, closed, silent, unresolvable and out-of-range cases each have to give a plain true or
 * false, and those that could hang are timed against a generous bound.
 */
#include "BrevantCore/Process/NetworkPortChecker.h"
#include "support/LoopbackAddress.h"
#include "support/SilentListener.h"
#include "support/SocketAddress.h"
#include "support/TcpEchoServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

using BrevantCore::NetworkPortChecker;
using namespace BrevantTest;
using Family = LoopbackAddress::Family;

namespace {

// The check must give up after about its one second, never after the system's connect
// time-out of minutes; this is the contract, with room for a sanitizer build on a loaded
// machine, which is many times slower.
constexpr auto checkBound = std::chrono::seconds(10);

// Hands back the answer and stores the time in elapsed, so one call can be judged on both.
template <typename Check> bool timed(Check check, std::chrono::steady_clock::duration& elapsed)
{
    const auto begin = std::chrono::steady_clock::now();
    const bool answer = check();
    elapsed = std::chrono::steady_clock::now() - begin;
    return answer;
}

class NetworkPortCheckerFamilies : public testing::TestWithParam<Family> {};

TEST_P(NetworkPortCheckerFamilies, ListenerSeesOneConnectionAndClosedPortAnswersFalse)
{
    if (!LoopbackAddress::isAvailable(GetParam())) {
        GTEST_SKIP() << "no loopback of this family";
    }
    TcpEchoServer server(GetParam());
    EXPECT_TRUE(NetworkPortChecker().isListening(server.host(), server.port()));
    // The server counts in its own time, hence the wait. Exactly one connection matters, because
    // each one costs a forwarder a forked child.
    EXPECT_TRUE(waitUntil([&] { return server.connectionCount() == 1; }));

    const auto unused = LoopbackAddress::unusedPort(GetParam());
    std::chrono::steady_clock::duration elapsed{};
    EXPECT_FALSE(timed([&] { return NetworkPortChecker().isListening(server.host(), unused); }, elapsed));
    EXPECT_LT(elapsed, checkBound);
}

INSTANTIATE_TEST_SUITE_P(Loopback, NetworkPortCheckerFamilies, testing::Values(Family::ipv4, Family::ipv6),
                         [](const testing::TestParamInfo<Family>& row) {
                             return row.param == Family::ipv6 ? std::string("IPv6") : std::string("IPv4");
                         });

TEST(NetworkPortChecker, LocalhostNameReachesAnIPv4Listener)
{
    TcpEchoServer server(Family::ipv4);
    EXPECT_TRUE(NetworkPortChecker().isListening("localhost", server.port()));
}

TEST(NetworkPortChecker, UnresolvableNameAnswersFalseWithinTheBound)
{
    // Names under .invalid are reserved never to resolve, so this fails on any network.
    std::chrono::steady_clock::duration elapsed{};
    EXPECT_FALSE(
        timed([] { return NetworkPortChecker().isListening("nonexistent.invalid", 18082); }, elapsed));
    EXPECT_LT(elapsed, checkBound);
}

TEST(NetworkPortChecker, ListenerThatNeverAnswersGivesFalseAfterTheSecond)
{
    const SilentListener silent;
    std::chrono::steady_clock::duration elapsed{};
    EXPECT_FALSE(
        timed([&] { return NetworkPortChecker().isListening("127.0.0.1", silent.port()); }, elapsed));
    // The lower bound shows that the time limit ended the check and not a refused connection.
    EXPECT_GE(elapsed, std::chrono::milliseconds(900)) << "answered before the second was over";
    EXPECT_LT(elapsed, checkBound);
}

TEST(NetworkPortChecker, PortOutsideTheRangeAnswersFalse)
{
    // The nearest values outside 0 to 65535. Cut to 16 bits they would become 65535 and 0, and a
    // wrong port would be tried.
    for (const std::int64_t port : {-1LL, 65536LL}) {
        EXPECT_FALSE(NetworkPortChecker().isListening("127.0.0.1", port));
    }
}

} // namespace
