/*
 * Drives the forwarder manager against real processes and loopback sockets, and checks its answers
 * from outside: through lsof, process liveness and bytes echoed back through the port. The fixture
 * shares its listener probe with the manager, so both read the same lsof view. A test picks a
 * port, registers it through the config helper or by hand, starts forwarders, and polls wherever
 * another process has to act. Teardown depends on that registration to find what is still running.
 * The last tests need no socat: they run the probe on a missing tool or on shell scripts in place
 * of lsof.
 */
#include "BrevantCore/Process/ChildListenerCheck.h"
#include "BrevantCore/Process/LsofListenerProbe.h"
#include "BrevantCore/Process/NetworkPortChecker.h"
#include "BrevantCore/Process/PosixProcessTerminator.h"
#include "BrevantCore/Process/PosixSocatProcessLauncher.h"
#include "BrevantCore/Process/ProcessRunState.h"
#include "BrevantCore/Process/SocatManager.h"
#include "BrevantCore/Process/SocatManagerError.h"
#include "support/LoopbackAddress.h"
#include "support/SocketAddress.h"
#include "support/SystemTools.h"
#include "support/TcpClient.h"
#include "support/TcpEchoServer.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

using namespace BrevantCore;
using namespace BrevantTest;
using Family = LoopbackAddress::Family;

namespace {

// The manager on the real things: socat, lsof, kill and connect tests on loopback, with a
// TCP echo server standing in for the remote target. Every socat started here is ended in
// TearDown, whatever the test did.
class LiveSocatManager : public testing::Test {
protected:
    // A skip returns from here with probe and manager still null. GoogleTest calls TearDown all
    // the same, which copes because usedPorts and foreign are empty then and manager is tested
    // before use.
    void SetUp() override
    {
        const auto socatPath = SystemTools::socat();
        const auto lsofPath = SystemTools::lsof();
        if (!socatPath || !lsofPath) {
            GTEST_SKIP() << "socat or lsof is not installed";
        }
        socat = *socatPath;
        // The fixture keeps this pointer beside the manager's copy, since the tests and TearDown
        // query the probe directly.
        probe = std::make_shared<LsofListenerProbe>(*lsofPath);
        manager = std::make_unique<SocatManager>(socat, std::make_shared<NetworkPortChecker>(),
                                                 std::make_shared<PosixSocatProcessLauncher>(), probe,
                                                 std::make_shared<PosixProcessTerminator>());
    }
    // Works in a fixed order: first note the pids while the ports still lead to them, then let the
    // manager and the foreign handles end their own processes, and last signal whatever was noted.
    // Looking up the ports after the stops could miss a forked child whose listener is already
    // gone.
    void TearDown() override
    {
        std::vector<std::int32_t> pids;
        for (const auto& [host, port] : usedPorts) {
            for (const auto& process : probe->processes(host, port)) {
                // Only socat is noted for a signal, because some tests hold a listening socket in
                // this very process and must not end the test run.
                if (process.isSocat()) {
                    pids.push_back(process.processIdentifier);
                }
            }
        }
        // Read before stop(), so the pid is in the list whatever the manager forgets while
        // stopping.
        if (manager && manager->trackedProcessIdentifier()) {
            pids.push_back(*manager->trackedProcessIdentifier());
            manager->stop();
        }
        for (const auto& process : foreign) {
            process->terminate();
            waitUntil([&] { return !process->isRunning(); });
        }
        // Many of these have ended by now; kill then just returns an error, which is ignored. The
        // wait keeps a leftover of one test from running on into the next.
        for (const auto pid : pids) {
            ::kill(pid, SIGTERM);
            waitUntil([&] { return !SystemTools::isProcessAlive(pid); });
        }
    }

    // Has a side effect the tests rely on: the port is registered before any start, so TearDown
    // looks there even when start throws halfway.
    ForwarderConfig configOn(const std::string& host, std::uint16_t port)
    {
        usedPorts.emplace_back(host, port);
        ForwarderConfig config = ForwarderConfig::defaults();
        config.listenHost = host;
        config.listenPort = port;
        return config;
    }
    // Polls by connecting, since a launched socat needs a moment before it listens. A successful
    // poll is a real connection, for which socat forks a child, so tests that search for one
    // particular child wait with ChildListenerCheck instead.
    bool listening(const std::string& host, std::uint16_t port)
    {
        return waitUntil([&] { return NetworkPortChecker().isListening(host, port); });
    }
    static void expectEcho(const std::string& host, std::uint16_t port, const std::string& bytes)
    {
        TcpClient client(host, port);
        client.send(bytes);
        EXPECT_EQ(client.receive(bytes.size()), bytes);
    }

    std::filesystem::path socat;
    std::shared_ptr<LsofListenerProbe> probe;
    std::unique_ptr<SocatManager> manager;
    // Forwarders launched without the manager, newest last; the tests reach theirs through back().
    std::vector<std::shared_ptr<SocatProcess>> foreign;
    // Host and port pairs that TearDown looks up. The host matters: one port can be registered
    // under two loopback addresses, with a different socat on each.
    std::vector<std::pair<std::string, std::uint16_t>> usedPorts;
    // Built before SetUp and destroyed after TearDown, so the target stays up for as long as the
    // fixture may have forwarders running.
    TcpEchoServer echo;
};

TEST_F(LiveSocatManager, StartsATrackedForwarderThatLsofFindsByName)
{
    const auto port = LoopbackAddress::unusedPort();
    const auto pid = manager->start(configOn("127.0.0.1", port), TargetEndpoint(echo.host(), echo.port()));
    ASSERT_TRUE(listening("127.0.0.1", port));
    expectEcho("127.0.0.1", port, "READ(10)");
    // The status carries the pid, so this comparison checks both the kind of answer and that it
    // means the process just started.
    EXPECT_EQ(manager->runtimeStatus("127.0.0.1", port), SocatRuntimeStatus::trackedSocat(pid));

    EXPECT_EQ(probe->listener("127.0.0.1", port), (ListenerProcess{"socat", pid}));
    const auto processes = probe->processes("127.0.0.1", port);
    // Searched for rather than compared as a whole list: the connections made above may have left
    // forked children that are on the port too.
    EXPECT_NE(std::find(processes.begin(), processes.end(), ListenerProcess{"socat", pid}), processes.end());
    // lsof finds nothing on a port nobody uses (it exits with 1 then).
    const auto unused = LoopbackAddress::unusedPort();
    EXPECT_EQ(probe->listener("127.0.0.1", unused), std::nullopt);
    EXPECT_TRUE(probe->processes("127.0.0.1", unused).empty());
}

TEST_F(LiveSocatManager, StopProcessesEndsTheListenerAndItsForkedChildren)
{
    const auto port = LoopbackAddress::unusedPort();
    const auto pid = manager->start(configOn("127.0.0.1", port), TargetEndpoint(echo.host(), echo.port()));
    // Asked of its own socket: a test connection would leave a child of its own for a while,
    // which the search below could take for the one serving the client.
    ASSERT_TRUE(ChildListenerCheck::listensOn(pid, port));
    // Kept open until the test ends, so that the child serving it has a reason to live when the
    // stop comes.
    TcpClient client("127.0.0.1", port);
    client.send("ping");
    // A full round trip shows that the child exists and has reached the target before the search
    // starts.
    ASSERT_EQ(client.receive(4), "ping");

    // socat serves the open connection in a forked child of its own.
    std::vector<std::int32_t> socats;
    // Each attempt starts from an empty list, so the result comes from a single lsof run and not
    // from a mix of several. The listener's own pid is left out, as it is on the port as well.
    ASSERT_TRUE(waitUntil([&] {
        socats.clear();
        for (const auto& process : probe->processes("127.0.0.1", port)) {
            if (process.isSocat() && process.processIdentifier != pid) {
                socats.push_back(process.processIdentifier);
            }
        }
        return !socats.empty();
    })) << "no forked child found";
    const std::int32_t child = socats.front();

    const auto stopped = manager->stopProcesses("127.0.0.1", port);
    // The returned pids are in ascending order, whichever of listener and child lsof names first.
    EXPECT_TRUE(std::is_sorted(stopped.begin(), stopped.end()));
    EXPECT_NE(std::find(stopped.begin(), stopped.end(), pid), stopped.end());
    EXPECT_NE(std::find(stopped.begin(), stopped.end(), child), stopped.end());
    EXPECT_EQ(manager->trackedProcessIdentifier(), std::nullopt);
    // Being in the returned list does not yet show that both processes are gone, so their end is
    // polled for.
    EXPECT_TRUE(waitUntil([&] {
        return !SystemTools::isProcessAlive(pid) && !SystemTools::isProcessAlive(child);
    })) << "a forwarder outlived the stop";
    // The echo server is still running here, so the close the client sees comes from the end of
    // the forwarder's child.
    EXPECT_TRUE(client.waitForClose());
    EXPECT_TRUE(waitUntil([&] { return !NetworkPortChecker().isListening("127.0.0.1", port); }));
}

TEST_F(LiveSocatManager, StartClearsAForeignSocatFromThePort)
{
    const auto port = LoopbackAddress::unusedPort();
    const TargetEndpoint target(echo.host(), echo.port());
    foreign.push_back(PosixSocatProcessLauncher().launch(SocatCommand(socat, "127.0.0.1", port, target)));
    ASSERT_TRUE(listening("127.0.0.1", port));
    const auto foreignPid = foreign.back()->processIdentifier();
    // The same kind of process on the same port is told apart by who started it: trackedSocat for
    // the manager's own, externalSocat for this one.
    EXPECT_EQ(manager->runtimeStatus("127.0.0.1", port), SocatRuntimeStatus::externalSocat(foreignPid));

    const auto pid = manager->start(configOn("127.0.0.1", port), target);
    // The foreign socat already forwards to the very same target, yet start must replace it and
    // not adopt it, hence a new pid.
    EXPECT_NE(pid, foreignPid);
    EXPECT_TRUE(waitUntil([&] { return !foreign.back()->isRunning(); }))
        << "the foreign socat was not stopped";
    // Asked only after waiting for the foreign process to end, so that the connection is answered
    // by the new forwarder and not by the old one.
    ASSERT_TRUE(listening("127.0.0.1", port));
    expectEcho("127.0.0.1", port, "after takeover");
    EXPECT_EQ(probe->listener("127.0.0.1", port), (ListenerProcess{"socat", pid}));
}

TEST_F(LiveSocatManager, StartRefusesAPortHeldByAnotherProgramAndLeavesIt)
{
    // The other program is this test process with a plain listening socket.
    const SocketAddress address("127.0.0.1", 0);
    // Close-on-exec keeps a program run meanwhile, such as lsof, from inheriting the listening
    // socket and showing up on the port itself.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::bind(listener, address.get(), address.size()), 0);
    // Nothing here calls accept. The kernel completes connections into the backlog, which is
    // enough for a connect test to find the port open.
    ASSERT_EQ(::listen(listener, 8), 0);
    const auto port = SocketAddress::localPort(listener);

    // Caught by hand instead of with EXPECT_THROW, because the error's value counts: it has to
    // name this host and port.
    try {
        manager->start(configOn("127.0.0.1", port), TargetEndpoint(echo.host(), echo.port()));
        ADD_FAILURE() << "started on an occupied port";
    } catch (const SocatManagerError& error) {
        EXPECT_EQ(error, SocatManagerError::portOccupiedByUnknownProcess("127.0.0.1", port))
            << error.description();
    }
    EXPECT_EQ(manager->trackedProcessIdentifier(), std::nullopt);
    // Checked after the refusal, since a start that cleared the port first and gave up later would
    // throw the same error.
    EXPECT_TRUE(NetworkPortChecker().isListening("127.0.0.1", port)) << "the other program lost its port";
    const auto status = manager->runtimeStatus("127.0.0.1", port);
    // The status still tells who is in the way: the pid is that of this test process.
    EXPECT_EQ(status.kind(), SocatRuntimeStatus::Case::occupiedByUnknownProcess);
    EXPECT_EQ(status.pid(), ::getpid());
    ::close(listener);
}

// An unrelated relay on another port whose far end is the listen port: its connection
// child holds a socket with remote port P, which does not put it on port P.
class RelayToListenPort : public LiveSocatManager {
protected:
    // Starts the relay 127.0.0.1:<relayPort> -> 127.0.0.1:<port>, connects a client through it
    // and returns the pid of the relay's connection child.
    std::int32_t relayConnectionTo(std::uint16_t port)
    {
        relayPort = LoopbackAddress::unusedPort();
        // The relay is launched without configOn, so its port has to be registered by hand for
        // TearDown.
        usedPorts.emplace_back("127.0.0.1", relayPort);
        foreign.push_back(PosixSocatProcessLauncher().launch(
            SocatCommand(socat, "127.0.0.1", relayPort, TargetEndpoint("127.0.0.1", port))));
        relay = foreign.back()->processIdentifier();
        // Not by connecting, which would fork a relay child before the one looked for below.
        EXPECT_TRUE(ChildListenerCheck::listensOn(relay, relayPort));
        // This connection makes the relay fork the child, which in turn connects to the listen
        // port. The client is a member so that the child outlives this method.
        client = std::make_unique<TcpClient>("127.0.0.1", relayPort);
        // 0 stands for not found yet. If the wait runs out, a failure is recorded and 0 is
        // returned.
        std::int32_t child = 0;
        EXPECT_TRUE(waitUntil([&] {
            for (const auto& process : probe->processes("127.0.0.1", relayPort)) {
                if (process.isSocat() && process.processIdentifier != relay) {
                    child = process.processIdentifier;
                }
            }
            return child != 0;
        })) << "the relay forked no connection child";
        return child;
    }

    std::uint16_t relayPort = 0;
    // Pid of the relay's listening process, as opposed to the connection child that
    // relayConnectionTo returns.
    std::int32_t relay = 0;
    std::unique_ptr<TcpClient> client;
};

TEST_F(RelayToListenPort, SurvivesStopAndStartOfTheForwarder)
{
    const auto port = LoopbackAddress::unusedPort();
    const TargetEndpoint target(echo.host(), echo.port());
    // Listening on all addresses is the hard case: the loopback address of the relay child's
    // socket cannot rule it out by host, so only the local port shows that it is not on the listen
    // port.
    const auto config = configOn("0.0.0.0", port);
    const auto pid = manager->start(config, target);
    ASSERT_TRUE(listening("127.0.0.1", port));
    const auto relayChild = relayConnectionTo(port);
    client->send("through the relay");
    // 17 is the length of the text sent. The bytes pass client, relay, forwarder and echo server
    // and come back, so the relay child does hold a connection to the listen port when the stop
    // comes.
    ASSERT_EQ(client->receive(17), "through the relay");

    const auto stopped = manager->stopProcesses("0.0.0.0", port);
    EXPECT_NE(std::find(stopped.begin(), stopped.end(), pid), stopped.end());
    // The returned list is examined and not whether the child is alive: it has just lost its far
    // end and may exit by itself.
    EXPECT_EQ(std::find(stopped.begin(), stopped.end(), relayChild), stopped.end())
        << "relay child signalled";
    EXPECT_EQ(std::find(stopped.begin(), stopped.end(), relay), stopped.end()) << "relay signalled";

    manager->start(config, target);
    ASSERT_TRUE(listening("127.0.0.1", port));
    EXPECT_TRUE(foreign.back()->isRunning()) << "the relay did not survive";
    // The relay connects anew for each client, so a new connection reaches the restarted forwarder
    // on the same port without touching the relay.
    expectEcho("127.0.0.1", relayPort, "relay after restart");
}

TEST_F(RelayToListenPort, ConnectionChildSurvivesAStartRefusedForAnotherProgram)
{
    // The other program is this test process; the relay's child connects to it.
    const SocketAddress address("127.0.0.1", 0);
    // Close-on-exec matters more here than above: the relay is launched while this socket is open,
    // and an inherited copy would put the relay itself on the listen port.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::bind(listener, address.get(), address.size()), 0);
    ASSERT_EQ(::listen(listener, 8), 0);
    const auto port = SocketAddress::localPort(listener);
    const auto relayChild = relayConnectionTo(port);

    EXPECT_THROW(manager->start(configOn("0.0.0.0", port), TargetEndpoint(echo.host(), echo.port())),
                 SocatManagerError);
    // The child is the only socat with a link to this port. A start that cleared socats by either
    // end of a connection would have killed it before noticing the other program.
    EXPECT_TRUE(SystemTools::isProcessAlive(relayChild)) << "the relay's connection child was killed";
    const auto processes = probe->processes("0.0.0.0", port);
    for (const auto& process : processes) {
        EXPECT_EQ(process.processIdentifier, ::getpid()) << process.commandName << " counted as on the port";
    }
    ::close(listener);
}

// The forwarder reaches an IPv6 target, and listens on an IPv6 address, through the
// bracketed address forms socat needs.
TEST_F(LiveSocatManager, ForwardsOverIPv6)
{
    if (!LoopbackAddress::isAvailable(Family::ipv6)) {
        GTEST_SKIP() << "no IPv6 loopback";
    }
    // A server of its own, as the fixture's one is not asked for IPv6. The first round below goes
    // from an IPv4 listener to this target, the second has IPv6 on both sides.
    TcpEchoServer echo6(Family::ipv6);
    const TargetEndpoint target(echo6.host(), echo6.port());

    const auto port = LoopbackAddress::unusedPort();
    manager->start(configOn("127.0.0.1", port), target);
    ASSERT_TRUE(listening("127.0.0.1", port));
    expectEcho("127.0.0.1", port, "to ::1");
    // Ends the first forwarder, so that the second start on another port begins with nothing
    // tracked.
    manager->stopProcesses("127.0.0.1", port);

    const auto port6 = LoopbackAddress::unusedPort(Family::ipv6);
    manager->start(configOn("::1", port6), target);
    ASSERT_TRUE(listening("::1", port6));
    expectEcho("::1", port6, "from ::1 to ::1");
}

// Another forwarder of the same user on the same port, on the other loopback address: it is
// not ours to report, adopt, clear or stop, and ours starts beside it.
TEST_F(LiveSocatManager, ASocatOnTheOtherLoopbackAddressIsNotOurs)
{
    if (!LoopbackAddress::isAvailable(Family::ipv6)) {
        GTEST_SKIP() << "no IPv6 loopback";
    }
    const TargetEndpoint target(echo.host(), echo.port());
    // connectTo is numeric because the name localhost may also resolve to ::1, where the other
    // forwarder would answer and hide that ours is missing.
    struct Case {
        std::string ours;
        std::string other;
        std::string connectTo;
    };
    for (const Case& c : {Case{"localhost", "::1", "127.0.0.1"}, Case{"::1", "127.0.0.1", "::1"}}) {
        SCOPED_TRACE(c.ours + " beside " + c.other);
        const auto port = LoopbackAddress::unusedPort(Family::ipv6);
        // configOn registers only our address, so the other one is added here for the same port.
        usedPorts.emplace_back(c.other, port);
        foreign.push_back(PosixSocatProcessLauncher().launch(SocatCommand(socat, c.other, port, target)));
        const auto other = foreign.back();
        ASSERT_TRUE(listening(c.other, port));

        EXPECT_EQ(manager->runtimeStatus(c.ours, port), SocatRuntimeStatus::notListening());
        const auto pid = manager->start(configOn(c.ours, port), target);
        ASSERT_TRUE(listening(c.connectTo, port));
        expectEcho(c.connectTo, port, "ours");
        // The whole list is compared, so a pid of the other forwarder in it fails the test even if
        // that process survived.
        EXPECT_EQ(manager->stopProcesses(c.ours, port), std::vector<std::int32_t>{pid});
        EXPECT_TRUE(waitUntil([&] { return !SystemTools::isProcessAlive(pid); }));
        EXPECT_TRUE(other->isRunning()) << "the other forwarder was stopped";
        expectEcho(c.other, port, "still the other's");
    }
}

// A stopped (SIGSTOP) forwarder still holds its port, and the kernel still completes
// connections into its backlog, yet nothing is forwarded: it reads as missing, a start
// replaces it, and a stop really ends it.
TEST_F(LiveSocatManager, AStoppedForwarderIsMissingAndReplacedByTheNextStart)
{
    const auto port = LoopbackAddress::unusedPort();
    const TargetEndpoint target(echo.host(), echo.port());
    const auto config = configOn("127.0.0.1", port);
    const auto stopped = manager->start(config, target);
    ASSERT_TRUE(listening("127.0.0.1", port));
    ::kill(stopped, SIGSTOP);
    // kill returns before the stop has necessarily taken effect, so the state is awaited; a status
    // asked too early could still find a working forwarder.
    ASSERT_TRUE(waitUntil([&] { return ProcessRunState::isSuspended(stopped); }));
    EXPECT_EQ(manager->runtimeStatus("127.0.0.1", port), SocatRuntimeStatus::notListening());

    const auto replacement = manager->start(config, target);
    EXPECT_NE(replacement, stopped);
    // A suspended process leaves SIGTERM pending until it is continued, so signalling it alone
    // would not make it go away.
    EXPECT_TRUE(waitUntil([&] { return !SystemTools::isProcessAlive(stopped); }))
        << "the stopped one is left";
    ASSERT_TRUE(listening("127.0.0.1", port));
    expectEcho("127.0.0.1", port, "served again");
    EXPECT_EQ(manager->runtimeStatus("127.0.0.1", port), SocatRuntimeStatus::trackedSocat(replacement));

    // Stopped again, with a connection open: the stop ends the listener on SIGTERM (it is
    // continued to act on it) and its child, and says so only then.
    TcpClient client("127.0.0.1", port);
    // The round trip ensures that a child has been forked before the listener is suspended.
    // SIGSTOP goes to the listener's pid alone, so the child keeps running.
    client.send("ping");
    ASSERT_EQ(client.receive(4), "ping");
    ::kill(replacement, SIGSTOP);
    ASSERT_TRUE(waitUntil([&] { return ProcessRunState::isSuspended(replacement); }));
    const auto pids = manager->stopProcesses("127.0.0.1", port);
    EXPECT_EQ(manager->lastTrackedStop(),
              (SocatManager::TrackedStop{replacement, SocatManager::TrackedStop::Outcome::exited}));
    // Checked without waiting, unlike the children below: the outcome exited promises that the
    // listener is already gone when stopProcesses returns.
    EXPECT_FALSE(SystemTools::isProcessAlive(replacement));
    for (const auto pid : pids) {
        EXPECT_TRUE(waitUntil([&] { return !SystemTools::isProcessAlive(pid); }))
            << pid << " outlived the stop";
    }
    EXPECT_TRUE(waitUntil([&] { return !NetworkPortChecker().isListening("127.0.0.1", port); }));
}

TEST_F(LiveSocatManager, AStoppedForeignForwarderOfOursIsMissingAndCleared)
{
    const auto port = LoopbackAddress::unusedPort();
    const TargetEndpoint target(echo.host(), echo.port());
    foreign.push_back(PosixSocatProcessLauncher().launch(SocatCommand(socat, "127.0.0.1", port, target)));
    ASSERT_TRUE(listening("127.0.0.1", port));
    const auto left = foreign.back()->processIdentifier();
    ::kill(left, SIGSTOP);
    ASSERT_TRUE(waitUntil([&] { return ProcessRunState::isSuspended(left); }));
    EXPECT_EQ(manager->runtimeStatus("127.0.0.1", port), SocatRuntimeStatus::notListening());

    // The connect test would still succeed on this port, so start has to recognise the suspended
    // socat as one to clear before its own can bind.
    manager->start(configOn("127.0.0.1", port), target);
    EXPECT_TRUE(waitUntil([&] { return !foreign.back()->isRunning(); }))
        << "the stopped socat was not cleared";
    ASSERT_TRUE(listening("127.0.0.1", port));
    expectEcho("127.0.0.1", port, "after the stopped one");
}

// A tool that cannot be run is an error and not an empty answer; otherwise a missing lsof would
// look like a free port.
TEST(LsofListenerProbe, MissingToolNamesThePath)
{
    const LsofListenerProbe probe("/nonexistent/lsof");
    for (const bool listenerQuery : {true, false}) {
        try {
            auto copy = probe;
            // The two queries return different types, so both branches are cast to void to make
            // one conditional expression.
            listenerQuery ? static_cast<void>(copy.listener("127.0.0.1", 18082))
                          : static_cast<void>(copy.processes("127.0.0.1", 18082));
            ADD_FAILURE() << "ran a missing lsof";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code().value(), ENOENT);
            // ENOENT alone does not say which file is missing, so the message has to carry the
            // path.
            EXPECT_NE(std::string(error.what()).find("/nonexistent/lsof"), std::string::npos) << error.what();
        }
    }
}

// A stand-in for lsof: a shell script printing `output` and exiting with `status`.
class ScriptedLsof {
public:
    // The output ends up as the format string of the shell's printf, inside single quotes. Callers
    // therefore write line ends and odd bytes as backslash escapes, and must not use a single
    // quote or a bare percent sign.
    ScriptedLsof(const std::string& output, int status)
    {
        // The stream is a temporary and closes at the end of this statement; running a script that
        // is still open for writing can fail.
        std::ofstream(path()) << "#!/bin/sh\nprintf '" << output << "'\nexit " << status << "\n";
        std::filesystem::permissions(path(), std::filesystem::perms::owner_all);
    }
    std::filesystem::path path() const { return folder / "lsof"; }

private:
    TempDir folder;
};

TEST(LsofListenerProbe, ExitStatusAndEncodingDecideBeforeParsing)
{
    const std::string line = "socat 42 root 5u IPv4 1 0t0 TCP 127.0.0.1:18082 (LISTEN)\\n";
    const std::string header = "COMMAND PID USER FD TYPE DEVICE SIZE/OFF NODE NAME\\n";
    const ListenerProcess socat42{"socat", 42};
    // expected serves both queries: a value means that one listener and one process, nullopt means
    // neither.
    struct Row {
        const char* name;
        std::string output;
        int status;
        std::optional<ListenerProcess> expected;
    };
    // NonZeroExit has the same text as Match, so only the status makes it empty. In NotUtf8 the
    // escape 377 is the byte 0xFF, which UTF-8 does not allow, and it voids the whole output,
    // including the good line after it. In Utf8Name the escapes 303 266 are the bytes C3 B6 of one
    // letter; the expected name is split into two literals because the c and a of "cat" would be
    // read as further hex digits.
    for (const auto& row :
         {Row{"Match", header + line, 0, socat42}, Row{"NonZeroExit", header + line, 1, std::nullopt},
          Row{"NotUtf8", header + "x\\377y 7 root TCP 127.0.0.1:18082 (LISTEN)\\n" + line, 0, std::nullopt},
          Row{"Utf8Name", header + "s\\303\\266cat 42 root TCP 127.0.0.1:18082 (LISTEN)\\n", 0,
              ListenerProcess{"s\xC3\xB6"
                              "cat",
                              42}}}) {
        const ScriptedLsof tool(row.output, row.status);
        LsofListenerProbe probe(tool.path());
        EXPECT_EQ(probe.listener("127.0.0.1", 18082), row.expected) << row.name;
        EXPECT_EQ(probe.processes("127.0.0.1", 18082).size(), row.expected ? 1u : 0u) << row.name;
    }
}

TEST(LsofListenerProbe, LargeOutputIsReadWhileTheToolRuns)
{
    // Far more than a pipe holds: lsof would block for ever if nobody read while it ran.
    TempDir folder;
    const auto tool = folder / "lsof";
    // 5000 lines of over 70 bytes make about 380 KB, against the 64 KiB a Linux pipe holds by
    // default. The matching line comes last, so it is found only if everything is read to the end.
    std::ofstream(tool)
        << "#!/bin/sh\necho HEADER\ni=0\nwhile [ $i -lt 5000 ]; do\n"
        << "  echo \"other $i root 3u IPv4 1 0t0 TCP 127.0.0.1:40000->127.0.0.1:1 (ESTABLISHED)\"\n"
        << "  i=$((i+1))\ndone\necho 'socat 42 root 5u IPv4 1 0t0 TCP 127.0.0.1:18082 (LISTEN)'\n";
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    EXPECT_EQ(LsofListenerProbe(tool).listener("127.0.0.1", 18082), (ListenerProcess{"socat", 42}));
}

} // namespace
