#include "BrevantCore/Process/TcpConnectProbe.h"
#include "support/LoopbackAddress.h"
#include "support/SilentListener.h"
#include "support/TcpEchoServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <thread>

using BrevantCore::ConnectProbeResult;
using BrevantCore::TcpConnectProbe;
using namespace BrevantTest;
using namespace std::chrono_literals;
using Outcome = ConnectProbeResult::Outcome;

namespace {

// Far longer than any probe here may take; the contract is "bounded", not "fast".
constexpr auto generousBound = 10s;

struct Timed {
    ConnectProbeResult result;
    std::chrono::steady_clock::duration elapsed;
};

Timed probeTimed(TcpConnectProbe& probe, const std::string& host, std::int64_t port,
                 std::chrono::milliseconds limit)
{
    const auto begin = std::chrono::steady_clock::now();
    auto result = probe.probe(host, port, limit);
    return {std::move(result), std::chrono::steady_clock::now() - begin};
}

// What the target's side may look like, and what the probe must make of it.
TEST(TcpConnectProbe, TellsWhyATargetDoesNotAnswer)
{
    TcpEchoServer target;
    const auto closedPort = LoopbackAddress::unusedPort();
    const SilentListener silent;
    struct Row {
        const char* name;
        std::string host;
        std::int64_t port;
        std::chrono::milliseconds limit;
        Outcome outcome;
        std::string detail;
    };
    const std::vector<Row> rows = {
        {"Listening", target.host(), target.port(), 3000ms, Outcome::connected, ""},
        {"ListeningByName", "localhost", target.port(), 3000ms, Outcome::connected, ""},
        {"NobodyListens", "127.0.0.1", closedPort, 3000ms, Outcome::refused, "Connection refused"},
        {"NeverAnswers", "127.0.0.1", silent.port(), 700ms, Outcome::timedOut, "no answer within 700 ms"},
        {"NoSuchName", "nonexistent.invalid", 3260, 3000ms, Outcome::nameNotResolved, ""},
        {"PortOutOfRange", "127.0.0.1", 70000, 3000ms, Outcome::failed, "port 70000 is out of range"},
    };
    TcpConnectProbe probe;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto [result, elapsed] = probeTimed(probe, row.host, row.port, row.limit);
        EXPECT_EQ(result.outcome, row.outcome) << result.detail;
        if (!row.detail.empty()) {
            EXPECT_EQ(result.detail, row.detail);
        }
        EXPECT_EQ(result.detail.empty(), result.connected()) << "every failure says why";
        EXPECT_LT(elapsed, generousBound);
        if (row.outcome == Outcome::timedOut) {
            EXPECT_GE(elapsed, row.limit) << "gave up before its limit";
        }
    }
    // The two connects that reached the target were closed at once, and nothing else came.
    EXPECT_TRUE(waitUntil([&] { return target.connectionCount() == 2; }));
}

// Quitting must not wait for a target that never answers: a cancel from another thread ends
// the probe in flight at once, and a closed probe refuses every later one.
TEST(TcpConnectProbe, CancelEndsTheProbeInFlightAndCloseEndsAllLaterOnes)
{
    const SilentListener silent;
    TcpConnectProbe probe;
    std::optional<Timed> cancelled;
    std::thread prober([&] { cancelled = probeTimed(probe, "127.0.0.1", silent.port(), 60000ms); });
    // The cancel may come before the probe is in flight: it then ends nothing, so it is repeated.
    std::atomic<bool> done{false};
    std::thread canceller([&] {
        while (!done) {
            probe.cancelInFlight();
            std::this_thread::sleep_for(20ms);
        }
    });
    prober.join();
    done = true;
    canceller.join();
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->result.outcome, Outcome::cancelled);
    EXPECT_LT(cancelled->elapsed, generousBound);

    // A cancel with nothing in flight ends nothing later.
    TcpEchoServer target;
    probe.cancelInFlight();
    EXPECT_TRUE(probe.probe(target.host(), target.port(), 3000ms).connected());
    ASSERT_TRUE(waitUntil([&] { return target.connectionCount() == 1; }));

    probe.close();
    const auto [refused, elapsed] = probeTimed(probe, target.host(), target.port(), 3000ms);
    EXPECT_EQ(refused.outcome, Outcome::cancelled);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(target.connectionCount(), 1) << "a closed probe still connected";
}

} // namespace
