// Start latency: from ServiceController::start() to the forwarder accepting on the listen
// port, against spawning socat by hand and waiting for it the same way. Rounds of the two
// alternate so that both see the same machine load.

#include "bench/support/BenchOptions.h"
#include "bench/support/ControllerRig.h"
#include "bench/support/HandRunSocat.h"
#include "bench/support/PortWaiter.h"
#include "bench/support/ResultRow.h"
#include "bench/support/Samples.h"

#include "support/LoopbackAddress.h"

#include <cstdio>
#include <map>

using namespace BrevantBench;
using Clock = PortWaiter::Clock;

namespace {

// Bounds both kinds of wait, for the port to accept and for it to refuse, so a forwarder that
// hangs costs a round five seconds and not the whole run.
constexpr auto acceptLimit = std::chrono::seconds(5);
const std::string loopback = "127.0.0.1";

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Measures one hand-run round on a port of its own, against the same echo target the controller
// forwards to. The clock starts before the spawn and the end is the moment the waiter reports, so
// stopping socat stays outside the figure. Gives nothing when the port did not accept within the
// limit.
std::optional<double> floorRound(const BrevantTest::TcpEchoServer& target)
{
    const auto port = BrevantTest::LoopbackAddress::unusedPort();
    const auto begin = Clock::now();
    HandRunSocat socat(HandRunSocat::forwarderArguments(port, target.host(), target.port()));
    const auto accepted = PortWaiter::waitUntilAccepting(loopback, port, acceptLimit);
    socat.stop();
    if (!accepted) {
        return std::nullopt;
    }
    return msBetween(begin, *accepted);
}

} // namespace

int main(int argc, char** argv)
{
    const auto options = BenchOptions::parse(argc, argv);
    const int rounds = options.rounds(30, 10);

    ControllerRig rig;
    Samples floor;
    Samples quorel;
    Samples returned;
    std::map<std::string, Samples> parts;
    int failures = 0;

    // One unmeasured round each, so that page cache and libcurl's first-use costs are paid.
    floorRound(rig.target());
    rig.controller().start();
    rig.controller().stop();
    // The old forwarder must be gone before the next start, or the wait for accepting could be
    // answered by it and the round would look too fast.
    PortWaiter::waitUntilRefusing(loopback, rig.listenPort(), acceptLimit);

    for (int round = 0; round < rounds; ++round) {
        if (const auto value = floorRound(rig.target())) {
            floor.add(*value);
        } else {
            ++failures;
        }

        // Drops the collaborator times of earlier rounds and of stop(), so that the parts below
        // belong to this start() alone.
        rig.times().clear();
        const auto begin = Clock::now();
        const auto snapshot = rig.controller().start();
        const auto back = Clock::now();
        const auto accepted = PortWaiter::waitUntilAccepting(loopback, rig.listenPort(), acceptLimit);
        // A round that fails adds no sample, only to the count. One pass of the loop can add two
        // failures, one from the floor and one from the controller.
        if (!accepted || snapshot.status != BrevantCore::ServiceStatus::running) {
            ++failures;
        } else {
            quorel.add(msBetween(begin, *accepted));
            returned.add(msBetween(begin, back));
            double accounted = 0;
            for (const auto& [kind, entry] : rig.times().entries()) {
                const double spent = std::chrono::duration<double, std::milli>(entry.total).count();
                // The call count is part of the key, so rounds that called a collaborator once and
                // rounds that called it twice end up in separate rows instead of one mixed median.
                parts[kind + " (x" + std::to_string(entry.calls) + ")"].add(spent);
                accounted += spent;
            }
            // What start() spent outside the timed collaborators: if it took 12 ms and they
            // account for 9 ms, 3 ms go here.
            parts["config save, log, rest"].add(msBetween(begin, back) - accounted);
            parts["after start() returned, until accepting"].add(msBetween(back, *accepted));
        }
        rig.controller().stop();
        PortWaiter::waitUntilRefusing(loopback, rig.listenPort(), acceptLimit);
    }
    std::fprintf(stderr, "start latency: %d rounds, %d failed\n", rounds, failures);

    const std::string section = "1 start latency";
    auto floorRow = ResultRow::fromSamples(section, "floor: spawn socat, wait until accepting", "ms", floor);
    floorRow.print();
    auto quorelRow = ResultRow::fromSamples(section, "Quorel: start() until accepting", "ms", quorel);
    // A ratio of the two medians: 28 ms against a floor of 20 ms gives 1.4, which meets the goal
    // of 1.5.
    quorelRow.ratio = quorel.median() / floor.median();
    quorelRow.goal = "<= 1.5x floor";
    quorelRow.met = *quorelRow.ratio <= 1.5 ? "yes" : "no";
    quorelRow.note = std::to_string(failures) + " failed rounds";
    quorelRow.print();
    auto returnedRow = ResultRow::fromSamples(section, "  of which start() itself", "ms", returned);
    returnedRow.print();
    for (const auto& [kind, samples] : parts) {
        auto row = ResultRow::fromSamples(section, "  part: " + kind, "ms", samples);
        row.ratio = samples.median() / floor.median();
        row.print();
    }
    // Only failed rounds change the exit code; a missed goal shows in the row and still returns 0.
    return failures == 0 ? 0 : 1;
}
