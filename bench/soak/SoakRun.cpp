// A long run of the service controller on the real forwarder layer and the real target
// lookup: many start/stop cycles, then forwarded connections under periodic health checks
// while the discovery answer flaps between two targets. It reports what the process holds
// before and after (descriptors, threads, memory, unreaped children) and whether every
// event made it into the service log. Not part of the test suite: bench/soak/run runs it.

#include "bench/soak/ProcessFigures.h"
#include "bench/soak/ServerProcess.h"

#include "BrevantCore/Config/ConfigStore.h"
#include "BrevantCore/Logging/LogManager.h"
#include "BrevantCore/Networking/CurlHttpClient.h"
#include "BrevantCore/Networking/TargetResolver.h"
#include "BrevantCore/Process/LsofListenerProbe.h"
#include "BrevantCore/Process/NetworkPortChecker.h"
#include "BrevantCore/Process/PosixProcessTerminator.h"
#include "BrevantCore/Process/PosixSocatProcessLauncher.h"
#include "BrevantCore/Process/SocatManager.h"
#include "BrevantCore/Service/ControllerBuilder.h"
#include "BrevantCore/Service/ServiceController.h"

#include "support/LoopbackAddress.h"
#include "support/TcpClient.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace BrevantCore;
using QuorelSoak::ProcessFigures;
using Clock = std::chrono::steady_clock;

// With these defaults the second phase runs for at least 40 x 5 = 200 s and forwards 40 x 5 = 200
// connections.
struct Options {
    int cycles = 1000;
    int checks = 40;
    int paceSeconds = 5;
    int connectionsPerCheck = 5;
};

// Reads the arguments as pairs of name and number. A value that does not start with a number
// becomes 0, which skips that phase for the cycles or the checks. An unknown name ends the run
// with code 2, apart from the 1 of a failed soak.
Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (name == "--cycles") {
            options.cycles = value;
        } else if (name == "--checks") {
            options.checks = value;
        } else if (name == "--pace") {
            options.paceSeconds = value;
        } else if (name == "--connections-per-check") {
            options.connectionsPerCheck = value;
        } else {
            std::cerr << "unknown option " << name << "\n";
            std::exit(2);
        }
    }
    return options;
}

// The order of the candidates is the order of preference. When none can be executed the run ends
// with code 2, and the message names the first one only.
std::filesystem::path firstExecutable(std::initializer_list<const char*> candidates)
{
    for (const char* candidate : candidates) {
        if (::access(candidate, X_OK) == 0) {
            return candidate;
        }
    }
    std::cerr << "missing " << *candidates.begin() << "\n";
    std::exit(2);
}

// Counts lines, not occurrences, so a line holding the text twice counts once. A file that cannot
// be opened gives 0.
int linesContaining(const std::filesystem::path& file, const std::string& part)
{
    std::ifstream in(file);
    int count = 0;
    for (std::string line; std::getline(in, line);) {
        count += line.find(part) != std::string::npos ? 1 : 0;
    }
    return count;
}

// Killed forwarders are reaped by short-lived waiter threads; give them a moment to finish
// so that the reading shows what stays, not what is on its way out.
ProcessFigures settledFigures(const ProcessFigures& baseline)
{
    ProcessFigures figures = ProcessFigures::ofThisProcess();
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    // Live children are held against the baseline because the server process is itself a child for
    // the whole run; zombies have to reach zero. Memory is not waited for. If things do not settle
    // in five seconds the last reading is returned as it is, and the comparison at the end of the
    // run shows the excess.
    while (Clock::now() < deadline && (figures.threads > baseline.threads || figures.zombieChildren > 0 ||
                                       figures.liveChildren > baseline.liveChildren ||
                                       figures.openDescriptors > baseline.openDescriptors)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        figures = ProcessFigures::ofThisProcess();
    }
    return figures;
}

// True only when the same bytes come back. A refused or broken connection raises an exception,
// which counts as a failed connection and does not end the run.
bool echoThrough(std::uint16_t port, const std::string& line)
{
    try {
        BrevantTest::TcpClient client("127.0.0.1", port);
        client.send(line);
        return client.receive(line.size()) == line;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);
    // Forked before any thread of ours exists.
    QuorelSoak::ServerProcess servers;

    std::string folderPattern = (std::filesystem::temp_directory_path() / "quorel-soak-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer,
    // and the string holds the real folder name afterwards.
    if (::mkdtemp(folderPattern.data()) == nullptr) {
        std::cerr << "cannot create a temporary folder\n";
        return 2;
    }
    const std::filesystem::path home = folderPattern;
    const auto logFile = home / "state" / "service.log";

    auto store = std::make_shared<ConfigStore>(home / "config" / "config.json");
    // The real parts, as the application has them, except that the soak watches socat's end
    // through its own checks only and uses lsof alone.
    const auto lsof = firstExecutable({"/usr/sbin/lsof", "/usr/bin/lsof"});
    ControllerBuilder builder(
        {home / "config" / "config.json", logFile, firstExecutable({"/usr/bin/socat"}), lsof});
    const auto controller =
        builder.withConfigStore(store)
            .withTargetResolver(std::make_shared<TargetResolver>(std::make_shared<CurlHttpClient>()))
            .withProcessLauncher(std::make_shared<PosixSocatProcessLauncher>())
            .withListenerProbe(std::make_shared<LsofListenerProbe>(lsof))
            .withExitWatcher(nullptr)
            .withTargetProbe(nullptr)
            .controller();
    auto config = ForwarderConfig::defaults();
    config.listenPort = BrevantTest::LoopbackAddress::unusedPort();
    config.discoveryURL =
        Url::parse("http://127.0.0.1:" + std::to_string(servers.discoveryPort()) + "/iscsi").value();
    // Saved before the load, so that the controller finds the listen port and the discovery
    // address of this run and not the defaults.
    store->save(config);
    controller->load();

    int failures = 0;
    int started = 0;
    int stopped = 0;
    // Only a start that reached running is counted, because the count is later compared with the
    // start lines in the service log.
    auto startOnce = [&] {
        const auto snapshot = controller->start();
        if (snapshot.status == ServiceStatus::running) {
            ++started;
        } else {
            ++failures;
            std::cerr << "start failed: " << snapshot.lastError.value_or("?") << "\n";
        }
    };
    // Counterpart of startOnce: only a stop that ended in stopped counts towards the expected stop
    // lines.
    auto stopOnce = [&] {
        const auto snapshot = controller->stop();
        if (snapshot.status == ServiceStatus::stopped) {
            ++stopped;
        } else {
            ++failures;
            std::cerr << "stop failed: " << snapshot.lastError.value_or("?") << "\n";
        }
    };

    // Warm-up: libcurl's and the allocator's first-use costs are not growth.
    startOnce();
    stopOnce();
    // Read with the forwarder stopped, as the later settled readings are, so that they compare
    // like with like. The server process is already among the live children here.
    const ProcessFigures baseline = settledFigures(ProcessFigures::ofThisProcess());
    std::cout << "baseline             " << baseline.text() << std::endl;

    const auto cyclesBegan = Clock::now();
    for (int cycle = 1; cycle <= options.cycles; ++cycle) {
        startOnce();
        stopOnce();
        // A line every 100 cycles and one for the last, so that 250 cycles report at 100, 200 and
        // 250. These readings are not settled and may include threads still on their way out.
        if (cycle % 100 == 0 || cycle == options.cycles) {
            std::cout << "after " << cycle << " cycles" << std::string(cycle < 1000 ? 6 : 5, ' ')
                      << ProcessFigures::ofThisProcess().text() << std::endl;
        }
    }
    const double cycleSeconds = std::chrono::duration<double>(Clock::now() - cyclesBegan).count();
    const ProcessFigures afterCycles = settledFigures(baseline);
    std::cout << "cycles settled       " << afterCycles.text() << "  (" << options.cycles << " cycles in "
              << cycleSeconds << " s)" << std::endl;

    // From here the forwarder is left running, and the health checks have to move it from target
    // to target.
    startOnce();
    int moves = 0;
    int connections = 0;
    int connectionFailures = 0;
    for (int check = 1; check <= options.checks; ++check) {
        const auto checkAt = Clock::now();
        // Gives 1, 0, 1, 0 and so on. The servers begin with target 0, so the first check already
        // asks for a change.
        const int which = check % 2;
        // Returns only after the child has confirmed the switch, so the health check that follows
        // cannot be given the previous target by the discovery server.
        servers.pointAt(which);
        const auto snapshot = controller->healthCheck();
        const auto expected = TargetEndpoint("127.0.0.1", servers.targetPort(which));
        // Running alone is not enough: the snapshot must already name the target that was switched
        // to just above.
        if (snapshot.status != ServiceStatus::running || snapshot.currentTarget != expected) {
            ++failures;
            std::cerr << "health check " << check << ": " << serviceStatusName(snapshot.status) << " "
                      << snapshot.lastError.value_or("") << "\n";
        }
        // Every check after the first one moves the target (the first one finds target 1
        // where the warm-up saw target 0).
        ++moves;
        // A move restarts socat and is expected to log one stop and one start. With the defaults
        // that makes 1 warm-up + 1000 cycles + 1 start for this phase + 40 moves = 1042 starts,
        // and as many stops once the last one below is done.
        ++started;
        ++stopped;
        // socat takes a moment to bind after a restart; clients on a real system retry too.
        const auto bindDeadline = Clock::now() + std::chrono::seconds(3);
        // If the port is still not listening at the deadline, the connections are tried all the
        // same and show up as failures.
        while (!NetworkPortChecker().isListening(config.listenHost, config.listenPort) &&
               Clock::now() < bindDeadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        for (int i = 0; i < options.connectionsPerCheck; ++i) {
            ++connections;
            // The check and connection numbers make each line different, such as "soak 3.1", so an
            // echo can only match the line sent on that connection.
            if (!echoThrough(static_cast<std::uint16_t>(config.listenPort),
                             "soak " + std::to_string(check) + "." + std::to_string(i) + "\n")) {
                ++connectionFailures;
            }
        }
        // The pace runs from the start of one check to the start of the next. A check that took
        // longer than the pace is followed by the next one at once.
        std::this_thread::sleep_until(checkAt + std::chrono::seconds(options.paceSeconds));
        if (check % 10 == 0 || check == options.checks) {
            std::cout << "after " << check << " checks" << std::string(check < 100 ? 7 : 6, ' ')
                      << ProcessFigures::ofThisProcess().text() << std::endl;
        }
    }
    stopOnce();
    const ProcessFigures final = settledFigures(baseline);
    std::cout << "final settled        " << final.text() << std::endl;

    // These three texts have to match the wording of the service log. If a message is reworded
    // there, its count drops to 0 and the soak fails.
    const int loggedStarts = linesContaining(logFile, "socat started [PID=");
    const int loggedStops = linesContaining(logFile, "socat stopped [PID=");
    const int loggedMoves = linesContaining(logFile, "Target changed: ");
    std::cout << "connections          " << connections << " forwarded, " << connectionFailures << " failed\n"
              << "log lines            starts " << loggedStarts << "/" << started << ", stops " << loggedStops
              << "/" << stopped << ", moves " << loggedMoves << "/" << moves << "\n"
              << "growth               fds " << final.openDescriptors - baseline.openDescriptors
              << ", threads " << final.threads - baseline.threads << ", zombies " << final.zombieChildren
              << ", rss " << final.residentKiB - baseline.residentKiB << " KiB\n";

    // Has to come after the counting above, since the service log lies in this folder.
    std::filesystem::remove_all(home);
    // Growth in memory is printed but does not decide the result. Falling below the baseline is
    // accepted for the other figures, while any zombie left over fails the run.
    const bool steady = final.openDescriptors <= baseline.openDescriptors &&
                        final.threads <= baseline.threads && final.zombieChildren == 0 &&
                        final.liveChildren <= baseline.liveChildren;
    // Compared for equality, so a line too many, such as an unplanned restart, fails the run just
    // as a lost one does.
    const bool logComplete = loggedStarts == started && loggedStops == stopped && loggedMoves == moves;
    const bool ok = steady && logComplete && failures == 0 && connectionFailures == 0;
    std::cout << (ok ? "SOAK PASSED" : "SOAK FAILED") << std::endl;
    return ok ? 0 : 1;
}
