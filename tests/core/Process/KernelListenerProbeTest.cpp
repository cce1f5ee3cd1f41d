// The kernel-table probe against the same live sockets as the lsof probe: every scene is
// set up for real (socat, plain listeners, IPv6, connected children, another user's
// process), both probes are asked the same questions, and both must give the expected
// answer.

#include "BrevantCore/Process/KernelListenerProbe.h"
#include "BrevantCore/Process/ChildListenerCheck.h"
#include "BrevantCore/Process/LsofListenerProbe.h"
#include "BrevantCore/Process/PosixSocatProcessLauncher.h"
#include "BrevantCore/Process/SocatCommand.h"

#include "support/FakeListenerProbe.h"
#include "support/LoopbackAddress.h"
#include "support/ProgramProcess.h"
#include "support/SystemTools.h"
#include "support/TcpClient.h"
#include "support/TcpEchoServer.h"
#include "support/WaitUntil.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <system_error>
#include <unistd.h>

using namespace BrevantCore;
using namespace BrevantTest;
using Family = LoopbackAddress::Family;

namespace {

constexpr uid_t kNobody = 65534;

enum class Scene {
    socatListener,
    socatWithConnections,
    plainListener,
    ipv6Listener,
    allAddresses,
    otherLoopbackAddress,
    otherUser,
    unused
};

struct ProbeCase {
    const char* name;
    Scene scene;
    // The host asked about; the scene listens on its own address.
    std::string queriedHost;
    // Whether the listener is expected to be found (its pid is only known once it runs).
    bool found;
    const char* commandName;
};

void PrintTo(const ProbeCase& row, std::ostream* out)
{
    *out << row.name;
}

std::vector<std::int32_t> sortedPids(const std::vector<ListenerProcess>& processes)
{
    std::vector<std::int32_t> pids;
    for (const auto& process : processes) {
        pids.push_back(process.processIdentifier);
    }
    std::sort(pids.begin(), pids.end());
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
    return pids;
}

// One scene on a port of its own; everything it started ends with it.
class LiveScene {
public:
    LiveScene(Scene scene, const std::filesystem::path& socat) : scene_(scene)
    {
        const std::string host = scene == Scene::ipv6Listener           ? "::1"
                                 : scene == Scene::allAddresses         ? "0.0.0.0"
                                 : scene == Scene::otherLoopbackAddress ? "127.0.0.2"
                                                                        : "127.0.0.1";
        port = LoopbackAddress::unusedPort(scene == Scene::ipv6Listener ? Family::ipv6 : Family::ipv4);
        switch (scene) {
        case Scene::socatListener:
        case Scene::socatWithConnections:
            forwarder_ = PosixSocatProcessLauncher().launch(
                SocatCommand(socat, host, port, TargetEndpoint(echo_.host(), echo_.port())));
            listenerPid = forwarder_->processIdentifier();
            break;
        case Scene::plainListener:
        case Scene::ipv6Listener:
        case Scene::allAddresses:
        case Scene::otherLoopbackAddress:
            program_ = std::make_unique<ProgramProcess>(ProgramProcess::pythonListener(host, port));
            listenerPid = program_->pid();
            break;
        case Scene::otherUser:
            program_ = std::make_unique<ProgramProcess>(ProgramProcess::pythonListener(host, port), kNobody);
            listenerPid = program_->pid();
            break;
        case Scene::unused:
            return;
        }
        ready = waitUntil([&] { return ChildListenerCheck::listensOn(listenerPid, port); });
        expected.push_back(listenerPid);
        if (scene == Scene::socatWithConnections && ready) {
            // Each connection is served by a child socat holding a socket accepted on the
            // port; the clients here are on the port only by their far end.
            for (int i = 0; i < 2; ++i) {
                clients_.push_back(std::make_unique<TcpClient>(host, port));
                clients_.back()->send("ping");
                ready = ready && clients_.back()->receive(4) == "ping";
            }
            ready = ready && waitUntil([&] { return children().size() == 2; });
            for (const auto child : children()) {
                expected.push_back(child);
            }
        }
        std::sort(expected.begin(), expected.end());
    }
    ~LiveScene()
    {
        clients_.clear();
        for (const auto child : children()) {
            ::kill(child, SIGKILL);
        }
        if (forwarder_) {
            forwarder_->terminate();
        }
    }
    LiveScene(const LiveScene&) = delete;
    LiveScene& operator=(const LiveScene&) = delete;

    std::uint16_t port = 0;
    std::int32_t listenerPid = 0;
    bool ready = true;
    std::vector<std::int32_t> expected;

private:
    std::vector<std::int32_t> children() const
    {
        std::vector<std::int32_t> pids;
        if (listenerPid <= 0) {
            return pids;
        }
        std::ifstream in("/proc/" + std::to_string(listenerPid) + "/task/" + std::to_string(listenerPid) +
                         "/children");
        for (std::int32_t pid; in >> pid;) {
            pids.push_back(pid);
        }
        return pids;
    }

    Scene scene_;
    TcpEchoServer echo_;
    std::shared_ptr<SocatProcess> forwarder_;
    std::unique_ptr<ProgramProcess> program_;
    std::vector<std::unique_ptr<TcpClient>> clients_;
};

class BothProbes : public testing::TestWithParam<ProbeCase> {};

TEST_P(BothProbes, GiveTheSameAnswerOnTheSameSockets)
{
    const auto& row = GetParam();
    const auto socat = SystemTools::socat();
    const auto lsof = SystemTools::lsof();
    if (!socat || !lsof || !std::filesystem::exists("/usr/bin/python3")) {
        GTEST_SKIP() << "needs socat, lsof and python3";
    }
    if (row.scene == Scene::otherUser && ::geteuid() != 0) {
        GTEST_SKIP() << "only root can start a process of user nobody";
    }
    if (row.scene == Scene::ipv6Listener && !LoopbackAddress::isAvailable(Family::ipv6)) {
        GTEST_SKIP() << "no IPv6 loopback";
    }
    LiveScene scene(row.scene, *socat);
    ASSERT_TRUE(scene.ready) << "the scene did not come up";

    KernelListenerProbe kernel;
    LsofListenerProbe byLsof(*lsof);
    const std::optional<ListenerProcess> listener =
        row.found ? std::optional(ListenerProcess{row.commandName, scene.listenerPid}) : std::nullopt;
    const std::vector<std::int32_t> holders = row.found ? scene.expected : std::vector<std::int32_t>{};

    EXPECT_EQ(kernel.listener(row.queriedHost, scene.port), listener) << "kernel table";
    EXPECT_EQ(kernel.listener(row.queriedHost, scene.port), listener) << "kernel table, asked again";
    EXPECT_EQ(byLsof.listener(row.queriedHost, scene.port), listener) << "lsof";
    EXPECT_EQ(sortedPids(kernel.processes(row.queriedHost, scene.port)), holders) << "kernel table";
    EXPECT_EQ(sortedPids(byLsof.processes(row.queriedHost, scene.port)), holders) << "lsof";
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, BothProbes,
    testing::Values(
        ProbeCase{"SocatListener", Scene::socatListener, "127.0.0.1", true, "socat"},
        ProbeCase{"SocatWithConnectedChildren", Scene::socatWithConnections, "127.0.0.1", true, "socat"},
        ProbeCase{"PlainListener", Scene::plainListener, "127.0.0.1", true, "python3"},
        ProbeCase{"IPv6Listener", Scene::ipv6Listener, "::1", true, "python3"},
        ProbeCase{"IPv6ListenerIsNotTheIPv4Loopback", Scene::ipv6Listener, "127.0.0.1", false, ""},
        ProbeCase{"AllAddressesListener", Scene::allAddresses, "0.0.0.0", true, "python3"},
        ProbeCase{"AllAddressesIsNotTheLoopback", Scene::allAddresses, "127.0.0.1", false, ""},
        ProbeCase{"AnotherUsersListener", Scene::otherUser, "127.0.0.1", true, "python3"},
        ProbeCase{"UnusedPort", Scene::unused, "127.0.0.1", false, ""}),
    [](const testing::TestParamInfo<ProbeCase>& row) { return std::string(row.param.name); });

// The probe remembers its last listener to skip the walk through every process; a listener
// that has gone and another program on the same port must not get the old answer.
TEST(KernelListenerProbe, ANewListenerOnThePortIsNotTakenForTheOldOne)
{
    if (!std::filesystem::exists("/usr/bin/python3")) {
        GTEST_SKIP() << "needs python3";
    }
    const auto port = LoopbackAddress::unusedPort();
    KernelListenerProbe probe;
    auto first = std::make_unique<ProgramProcess>(ProgramProcess::pythonListener("127.0.0.1", port));
    const auto firstPid = first->pid();
    ASSERT_TRUE(waitUntil([&] { return ChildListenerCheck::listensOn(firstPid, port); }));
    EXPECT_EQ(probe.listener("127.0.0.1", port), (ListenerProcess{"python3", firstPid}));

    first.reset();
    EXPECT_EQ(probe.listener("127.0.0.1", port), std::nullopt);
    ProgramProcess second(ProgramProcess::pythonListener("127.0.0.1", port));
    ASSERT_TRUE(waitUntil([&] { return ChildListenerCheck::listensOn(second.pid(), port); }));
    EXPECT_EQ(probe.listener("127.0.0.1", port), (ListenerProcess{"python3", second.pid()}));
}

// Any process may name itself anything; a name holding a line feed and an escape sequence
// must reach the log and the window as visible text, never as a second line or a colour.
TEST(KernelListenerProbe, AProcessNameWithControlCharactersIsMadeVisible)
{
    const auto lsof = SystemTools::lsof();
    if (!lsof || !std::filesystem::exists("/usr/bin/python3")) {
        GTEST_SKIP() << "needs lsof and python3";
    }
    const auto port = LoopbackAddress::unusedPort();
    ProgramProcess forger(ProgramProcess::pythonListener("127.0.0.1", port, "x\n[2031-01-01 \x1b"));
    ASSERT_TRUE(waitUntil([&] { return ChildListenerCheck::listensOn(forger.pid(), port); }));

    KernelListenerProbe kernel;
    EXPECT_EQ(kernel.listener("127.0.0.1", port), (ListenerProcess{"x\\n[2031-01-01 \\u{1B}", forger.pid()}));
    const auto byLsof = LsofListenerProbe(*lsof).listener("127.0.0.1", port);
    ASSERT_TRUE(byLsof);
    EXPECT_EQ(byLsof->processIdentifier, forger.pid());
    for (const unsigned char c : byLsof->commandName) {
        EXPECT_TRUE(c >= 0x20 && c != 0x7f) << "raw control character in " << byLsof->commandName;
    }
}

// Connections accepted on the port are counted as they open and close; the clients' own
// sockets, whose far end is the port, are not. Asked with the forwarder's pid, the count that
// skips the kernel's table while the listener has not run follows every open and close too:
// socat accepts each connection and reaps each child itself.
TEST(KernelListenerProbe, CountsConnectionsAcceptedOnThePort)
{
    const auto socat = SystemTools::socat();
    if (!socat) {
        GTEST_SKIP() << "needs socat";
    }
    TcpEchoServer echo;
    const auto port = LoopbackAddress::unusedPort();
    const auto forwarder = PosixSocatProcessLauncher().launch(
        SocatCommand(*socat, "127.0.0.1", port, TargetEndpoint(echo.host(), echo.port())));
    ASSERT_TRUE(
        waitUntil([&] { return ChildListenerCheck::listensOn(forwarder->processIdentifier(), port); }));
    KernelListenerProbe probe;
    const std::optional<std::int32_t> listener = forwarder->processIdentifier();
    const auto countIs = [&](std::int64_t count) {
        return waitUntil([&] {
            return probe.acceptedConnections("127.0.0.1", port, std::nullopt) == count &&
                   probe.acceptedConnections("127.0.0.1", port, listener) == count;
        });
    };
    const auto both = [&] {
        return std::to_string(probe.acceptedConnections("127.0.0.1", port, std::nullopt).value_or(-1)) +
               " / " + std::to_string(probe.acceptedConnections("127.0.0.1", port, listener).value_or(-1));
    };
    EXPECT_TRUE(countIs(0)) << both();

    auto first = std::make_unique<TcpClient>("127.0.0.1", port);
    TcpClient second("127.0.0.1", port);
    for (auto* client : {first.get(), &second}) {
        client->send("hi");
        ASSERT_EQ(client->receive(2), "hi");
    }
    EXPECT_TRUE(countIs(2)) << both();
    // They were accepted on 127.0.0.1, not on the IPv6 loopback.
    EXPECT_EQ(probe.acceptedConnections("::1", port, std::nullopt), 0);

    first.reset();
    EXPECT_TRUE(countIs(1)) << both();
    // The listener's stamp is read before each count, so the cached answer stays right.
    EXPECT_EQ(probe.acceptedConnections("127.0.0.1", port, listener), 1);
    forwarder->terminate();
}

struct FailingTable : TcpSocketListing {
    std::vector<Entry> sockets(std::uint16_t, std::uint32_t, Families) override
    {
        throw std::system_error(EPROTONOSUPPORT, std::generic_category(), "sock_diag netlink socket");
    }
};

// Where the kernel cannot be asked, the fallback probe answers; without one the error
// reaches the caller, and the count is unknown rather than a full lsof run.
TEST(KernelListenerProbe, FallsBackWhenTheKernelCannotBeAsked)
{
    auto fallback = std::make_shared<FakeListenerProbe>();
    fallback->listenerAnswer = ListenerProcess{"socat", 4242};
    fallback->processesAnswer = {ListenerProcess{"socat", 4242}, ListenerProcess{"socat", 4243}};
    fallback->connectionsAnswer = 3;
    KernelListenerProbe withFallback(fallback, std::make_shared<FailingTable>());
    EXPECT_EQ(withFallback.listener("127.0.0.1", 18082), (ListenerProcess{"socat", 4242}));
    EXPECT_EQ(withFallback.processes("127.0.0.1", 18082), fallback->processesAnswer);
    EXPECT_EQ(withFallback.acceptedConnections("127.0.0.1", 18082, 4242), std::nullopt);
    EXPECT_EQ(fallback->listenerCalls, 1);
    EXPECT_EQ(fallback->processesCalls, 1);

    KernelListenerProbe alone(nullptr, std::make_shared<FailingTable>());
    EXPECT_THROW(alone.listener("127.0.0.1", 18082), std::system_error);
    EXPECT_THROW(alone.processes("127.0.0.1", 18082), std::system_error);
    EXPECT_EQ(alone.acceptedConnections("127.0.0.1", 18082, std::nullopt), std::nullopt);
}

} // namespace
