// What one health check and one status query cost, in wall and CPU time, with Quorel's own
// forwarder alive and with an external (hand-run) socat on the port, and how that grows with
// the number of open forwarded connections (one forked socat each). The controller asks the
// kernel-table probe the application uses; the same question to lsof alone is measured
// beside it as the figure it replaced.

#include "bench/support/BenchOptions.h"
#include "bench/support/ConnectionPool.h"
#include "bench/support/ControllerRig.h"
#include "bench/support/HandRunSocat.h"
#include "bench/support/PortWaiter.h"
#include "bench/support/ResultRow.h"
#include "bench/support/Samples.h"
#include "bench/support/ThreadCpuClock.h"

#include "BrevantCore/Process/LsofListenerProbe.h"
#include "support/SystemTools.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <thread>
#include <vector>

using namespace BrevantBench;
using BrevantCore::SocatRuntimeStatus;

namespace {

const std::string loopback = "127.0.0.1";

struct Figures {
    Samples wallMs;
    Samples cpuMs;
    // Wall time inside each kind of collaborator call (lookup, lsof, connect probe).
    std::map<std::string, Samples> partsMs;
};

// Everything the benchmarks share; built once in main, torn down before it returns.
struct Environment {
    ControllerRig own;
    ControllerRig external;
    HandRunSocat externalSocat{HandRunSocat::forwarderArguments(
        external.listenPort(), external.target().host(), external.target().port())};
    ConnectionPool ownConnections{loopback, own.listenPort()};
    ConnectionPool externalConnections{loopback, external.listenPort()};
    BrevantCore::LsofListenerProbe lsof{BrevantTest::SystemTools::lsof().value_or("/usr/bin/lsof")};
    std::map<std::string, Figures> figures;
    // Connections the target had seen before the pools (the readiness probes').
    std::size_t ownBase = 0;
    std::size_t externalBase = 0;

    Environment()
    {
        own.controller().start();
        PortWaiter::waitUntilAccepting(loopback, own.listenPort(), std::chrono::seconds(5));
        PortWaiter::waitUntilAccepting(loopback, external.listenPort(), std::chrono::seconds(5));
        // The first check stores the target, so the measured ones take the common path; a
        // few more warm the page cache and libcurl.
        for (int i = 0; i < 3; ++i) {
            own.controller().healthCheck();
            external.controller().healthCheck();
        }
        ownBase = static_cast<std::size_t>(own.target().connectionCount());
        externalBase = static_cast<std::size_t>(external.target().connectionCount());
    }

    // Grows both pools and waits until socat has forked for every connection and the child
    // has reached the target.
    void holdConnections(std::size_t count)
    {
        if (ownConnections.size() >= count) {
            return;
        }
        std::cerr << "opening " << count << " connections through each forwarder" << std::endl;
        // socat listens with a backlog of 5: a burst beyond that has its SYNs dropped and
        // retried a second later, so connections are opened only as fast as socat forks.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        auto forwarded = [](ControllerRig& rig, std::size_t base) {
            return static_cast<std::size_t>(rig.target().connectionCount()) - base;
        };
        while (std::chrono::steady_clock::now() < deadline &&
               (forwarded(own, ownBase) < count || forwarded(external, externalBase) < count)) {
            if (ownConnections.size() < count && ownConnections.size() < forwarded(own, ownBase) + 3) {
                ownConnections.growTo(ownConnections.size() + 1);
            } else if (externalConnections.size() < count &&
                       externalConnections.size() < forwarded(external, externalBase) + 3) {
                externalConnections.growTo(externalConnections.size() + 1);
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        std::cerr << "forwarded: " << own.target().connectionCount() << " own, "
                  << external.target().connectionCount() << " external" << std::endl;
    }
};

Environment* environment = nullptr;

template <class Call>
void measure(benchmark::State& state, const std::string& name, ControllerRig& rig, Call call)
{
    environment->holdConnections(static_cast<std::size_t>(state.range(0)));
    auto& figures = environment->figures[name + "|" + std::to_string(state.range(0))];
    for (auto _ : state) {
        rig.times().clear();
        const double cpuBefore = ThreadCpuClock::nowMs();
        const auto begin = std::chrono::steady_clock::now();
        if (!call()) {
            state.SkipWithError("unexpected result");
            break;
        }
        const auto wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        const double cpu = ThreadCpuClock::nowMs() - cpuBefore;
        state.SetIterationTime(wall);
        figures.wallMs.add(wall * 1000);
        figures.cpuMs.add(cpu);
        double accounted = 0;
        for (const auto& [kind, entry] : rig.times().entries()) {
            const double spent = std::chrono::duration<double, std::milli>(entry.total).count();
            figures.partsMs[kind + " (x" + std::to_string(entry.calls) + ")"].add(spent);
            accounted += spent;
        }
        figures.partsMs["config save (fsync), log append, rest"].add(wall * 1000 - accounted);
    }
}

void healthCheckOwnForwarder(benchmark::State& state)
{
    measure(state, "health check, own forwarder alive", environment->own, [] {
        const auto snapshot = environment->own.controller().healthCheck();
        return snapshot.socatRuntimeStatus.kind() == SocatRuntimeStatus::Case::trackedSocat;
    });
}

void runtimeStatusExternalSocat(benchmark::State& state)
{
    measure(state, "status query, external socat", environment->external, [] {
        const auto status =
            environment->external.socatManager().runtimeStatus(loopback, environment->external.listenPort());
        return status.kind() == SocatRuntimeStatus::Case::externalSocat;
    });
}

void lsofListenerExternalSocat(benchmark::State& state)
{
    measure(state, "same question to lsof alone, external socat", environment->external, [] {
        const auto listener = environment->lsof.listener(loopback, environment->external.listenPort());
        return listener && listener->isSocat();
    });
}

void healthCheckExternalSocat(benchmark::State& state)
{
    measure(state, "health check, external socat", environment->external, [] {
        const auto snapshot = environment->external.controller().healthCheck();
        return snapshot.socatRuntimeStatus.kind() == SocatRuntimeStatus::Case::externalSocat;
    });
}

// The count every snapshot takes, as the application asks it (with the listener's pid, so an
// unchanged listener keeps the last count), and the kernel walk it replaces beside it.
void connectionCountOwnForwarder(benchmark::State& state)
{
    auto& rig = environment->own;
    const auto pid = rig.socatManager().trackedProcessIdentifier();
    const auto expected = static_cast<std::int64_t>(state.range(0));
    measure(state, "connection count, own forwarder", rig, [&] {
        return rig.socatManager().acceptedConnections(loopback, rig.listenPort(), pid) >= expected;
    });
}

void connectionWalkOwnForwarder(benchmark::State& state)
{
    auto& rig = environment->own;
    const auto expected = static_cast<std::int64_t>(state.range(0));
    measure(state, "same count walking the kernel's table, own forwarder", rig, [&] {
        return rig.socatManager().acceptedConnections(loopback, rig.listenPort(), std::nullopt) >= expected;
    });
}

// What the window's 2 s connections refresh asks the controller thread.
void refreshOwnForwarder(benchmark::State& state)
{
    measure(state, "runtime refresh (window's 2 s refresh), own forwarder", environment->own, [] {
        const auto snapshot = environment->own.controller().refreshRuntimeStatus();
        return snapshot.socatRuntimeStatus.kind() == SocatRuntimeStatus::Case::trackedSocat;
    });
}

void printRows(bool quick)
{
    const std::string section = "2/5 probe cost";
    for (const auto& [key, figures] : environment->figures) {
        const auto bar = key.find('|');
        const std::string name = key.substr(0, bar);
        const std::string connections = key.substr(bar + 1);
        const std::string label = name + ", " + connections + " connections";
        auto wall = ResultRow::fromSamples(section, label + ": wall", "ms", figures.wallMs);
        auto cpu = ResultRow::fromSamples(section, label + ": CPU", "ms", figures.cpuMs);
        const auto goal = [&](double limit) {
            wall.goal = "<= " + std::to_string(static_cast<int>(limit)) + " ms";
            wall.met = wall.median <= limit ? "yes" : "no";
        };
        if (name == "health check, own forwarder alive" && connections == "0") {
            wall.goal = "<= 10 ms";
            wall.met = wall.median <= 10 && *wall.p90 <= 10 ? "yes" : "no";
            cpu.goal = "<= 3 ms";
            cpu.met = cpu.median <= 3 && *cpu.p90 <= 3 ? "yes" : "no";
        } else if (name == "status query, external socat" && connections == "0") {
            goal(2);
        } else if (name == "status query, external socat" && connections == "1000") {
            goal(10);
        } else if (name == "health check, external socat" && connections == "1000") {
            goal(10);
        } else if (name == "connection count, own forwarder" &&
                   (connections == "0" || connections == "1000")) {
            wall.goal = "<= 0.1 ms";
            wall.met = wall.median <= 0.1 ? "yes" : "no";
        }
        wall.note = cpu.note = std::to_string(figures.wallMs.size()) + " checks" + (quick ? " (quick)" : "");
        wall.print();
        cpu.print();
        if (connections == "0") {
            for (const auto& [kind, samples] : figures.partsMs) {
                ResultRow::fromSamples(section, "  " + name + ", part: " + kind, "ms", samples).print();
            }
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const auto options = BenchOptions::parse(argc, argv);
    Environment shared;
    environment = &shared;

    const int checks = options.rounds(30, 10);
    for (const int connections : {0, 10, 100, 1000}) {
        // Registered in growing order: the pools only ever grow.
        for (auto* bench :
             {benchmark::RegisterBenchmark("HealthCheckOwnForwarder", healthCheckOwnForwarder),
              benchmark::RegisterBenchmark("RuntimeStatusExternalSocat", runtimeStatusExternalSocat),
              benchmark::RegisterBenchmark("LsofListenerExternalSocat", lsofListenerExternalSocat),
              benchmark::RegisterBenchmark("HealthCheckExternalSocat", healthCheckExternalSocat),
              benchmark::RegisterBenchmark("ConnectionCountOwnForwarder", connectionCountOwnForwarder),
              benchmark::RegisterBenchmark("RefreshOwnForwarder", refreshOwnForwarder),
              benchmark::RegisterBenchmark("ConnectionWalkOwnForwarder", connectionWalkOwnForwarder)}) {
            bench->Arg(connections)->Iterations(checks)->UseManualTime()->Unit(benchmark::kMillisecond);
        }
    }
    // Everything but --quick goes to the benchmark library (--benchmark_filter=...).
    std::vector<char*> benchmarkArgs;
    for (int i = 0; i < argc; ++i) {
        if (std::string(argv[i]) != "--quick") {
            benchmarkArgs.push_back(argv[i]);
        }
    }
    int benchmarkArgc = static_cast<int>(benchmarkArgs.size());
    benchmark::Initialize(&benchmarkArgc, benchmarkArgs.data());
    benchmark::ConsoleReporter console;
    console.SetOutputStream(&std::cerr);
    console.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&console);
    benchmark::Shutdown();

    printRows(options.quick);
    shared.ownConnections.closeAll();
    shared.externalConnections.closeAll();
    environment = nullptr;
    return 0;
}
