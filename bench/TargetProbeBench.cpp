// What the target probe of a health check costs, in wall time and CPU time: of the calling
// thread (the controller's worker), and of the whole process (which adds the thread a name
// lookup runs on, and the loopback target's own accept). Cases: a target that accepts
// (connect and close on loopback), one that refuses, and a name that goes through the
// resolver ("localhost"). Against a remote target the wall time adds one round trip; the CPU
// time stays that of one socket, one connect and one close.

#include "bench/support/Samples.h"

#include "BrevantCore/Process/TcpConnectProbe.h"
#include "support/LoopbackAddress.h"
#include "support/TcpEchoServer.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace BrevantBench;
using namespace std::chrono_literals;

namespace {

constexpr int rounds = 2000;

double cpuMicroseconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

void measure(const char* name, const std::function<bool()>& probe)
{
    Samples wall;
    Samples thread;
    Samples process;
    int unexpected = 0;
    for (int round = 0; round < rounds; ++round) {
        const double threadBefore = cpuMicroseconds(CLOCK_THREAD_CPUTIME_ID);
        const double processBefore = cpuMicroseconds(CLOCK_PROCESS_CPUTIME_ID);
        const auto begin = std::chrono::steady_clock::now();
        unexpected += probe() ? 0 : 1;
        wall.add(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
        thread.add(cpuMicroseconds(CLOCK_THREAD_CPUTIME_ID) - threadBefore);
        process.add(cpuMicroseconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore);
    }
    std::printf("| %-28s | %6.0f | %6.0f | %6.0f | %6.0f | %6.0f | %d |\n", name, wall.median(),
                wall.percentile(99), thread.median(), thread.percentile(99), process.median(), unexpected);
}

} // namespace

int main()
{
    BrevantTest::TcpEchoServer target;
    const auto closed = BrevantTest::LoopbackAddress::unusedPort();
    BrevantCore::TcpConnectProbe probe;
    std::printf("%d probes each\n", rounds);
    std::printf("| %-28s | wall median µs | wall p99 µs | thread CPU median µs | thread CPU p99 µs | "
                "process CPU median µs | unexpected |\n",
                "case");
    measure("accepts (127.0.0.1)",
            [&] { return probe.probe(target.host(), target.port(), 3000ms).connected(); });
    measure("accepts (localhost, by name)",
            [&] { return probe.probe("localhost", target.port(), 3000ms).connected(); });
    measure("refuses (127.0.0.1)", [&] {
        return probe.probe("127.0.0.1", closed, 3000ms).outcome ==
               BrevantCore::ConnectProbeResult::Outcome::refused;
    });
    return 0;
}
