// The controller on the real forwarder layer and the real target lookup: socat, lsof,
// connect probes, posix_spawn and kill, and libcurl against a discovery server on loopback.

#include "BrevantCore/Config/ConfigStore.h"
#include "BrevantCore/Logging/LogManager.h"
#include "BrevantCore/Networking/CurlHttpClient.h"
#include "BrevantCore/Networking/TargetResolver.h"
#include "BrevantCore/Process/LsofListenerProbe.h"
#include "BrevantCore/Process/NetworkPortChecker.h"
#include "BrevantCore/Process/PosixProcessTerminator.h"
#include "BrevantCore/Process/PosixSocatProcessLauncher.h"
#include "BrevantCore/Process/SocatManager.h"
#include "BrevantCore/Process/TcpConnectProbe.h"
#include "BrevantCore/Service/ServiceController.h"

#include "support/LoopbackAddress.h"
#include "support/LoopbackHttpServer.h"
#include "support/SystemTools.h"
#include "support/TcpClient.h"
#include "support/TcpEchoServer.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace {

using namespace BrevantCore;
using BrevantTest::LoopbackAddress;
using BrevantTest::SystemTools;
using BrevantTest::TcpClient;
using BrevantTest::waitUntil;
using namespace std::chrono_literals;

// Tests differ only in what they tell the discovery server and the controller. SetUp builds the
// controller on real parts with its config already loaded, and TearDown stops whatever is still
// forwarding.
class ServiceControllerIntegrationTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, but googletest still calls TearDown,
        // which then finds no controller.
        if (!SystemTools::socat() || !SystemTools::lsof()) {
            GTEST_SKIP() << "needs socat and lsof";
        }
        discovery.redirectTo(firstTarget.host(), firstTarget.port());

        auto manager =
            std::make_shared<SocatManager>(*SystemTools::socat(), std::make_shared<NetworkPortChecker>(),
                                           std::make_shared<PosixSocatProcessLauncher>(),
                                           std::make_shared<LsofListenerProbe>(*SystemTools::lsof()),
                                           std::make_shared<PosixProcessTerminator>());
        // The config is saved before the controller exists, so its first load finds this listen
        // port and discovery URL instead of creating the defaults.
        auto store = std::make_shared<ConfigStore>(home / "config.json");
        auto config = ForwarderConfig::defaults();
        config.listenPort = LoopbackAddress::unusedPort();
        config.discoveryURL = Url::parse(discovery.url("/iscsi")).value();
        store->save(config);

        controller = std::make_shared<ServiceController>(
            store, std::make_shared<LogManager>(logFile),
            std::make_shared<TargetResolver>(std::make_shared<CurlHttpClient>()), manager,
            std::make_shared<TcpConnectProbe>());
        // If the load fails, the test body is not run. The controller is already set at this
        // point, so TearDown still stops it.
        ASSERT_EQ(controller->load().lastError, std::nullopt);
    }

    void TearDown() override
    {
        if (controller) {
            // Every forwarder this test started goes with it.
            EXPECT_EQ(controller->stop().status, ServiceStatus::stopped) << logText();
        }
    }

    // Reads the whole log anew at each call, so a failure message shows the lines written up to
    // that moment. A log that does not exist yet reads as empty text.
    std::string logText() const
    {
        std::ifstream in(logFile);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // A connection through the forwarder on `port` once it accepts, after a line sent
    // through it came back; nothing when either does not happen.
    static std::unique_ptr<TcpClient> echoingConnection(std::uint16_t port)
    {
        std::unique_ptr<TcpClient> client;
        // The forwarder is a separate process and may not accept yet when the controller returns,
        // so a refused connect is tried again for up to 10 seconds. Only std::system_error counts
        // as "not yet"; another exception ends the test.
        waitUntil(
            [&] {
                try {
                    client = std::make_unique<TcpClient>("127.0.0.1", port);
                    return true;
                } catch (const std::system_error&) {
                    return false;
                }
            },
            10s);
        if (!client) {
            return nullptr;
        }
        client->send("ping\n");
        // Five bytes are the length of "ping\n". The echo is needed because socat accepts a client
        // before it connects to the target, so an accepted connection alone does not prove that
        // forwarding works.
        if (client->receive(5) != "ping\n") {
            return nullptr;
        }
        return client;
    }

    static std::uint16_t listenPortOf(const ServiceSnapshot& snapshot)
    {
        return static_cast<std::uint16_t>(snapshot.config.listenPort);
    }

    // Members are built in this order and destroyed in reverse: logFile needs home to exist first,
    // and the controller lets go of its parts before the servers and the folder go away.
    BrevantTest::TempDir home;
    std::filesystem::path logFile = home / "Logs" / "service.log";
    BrevantTest::TcpEchoServer firstTarget;
    BrevantTest::TcpEchoServer secondTarget;
    BrevantTest::LoopbackHttpServer discovery;
    std::shared_ptr<ServiceController> controller;
};

TEST_F(ServiceControllerIntegrationTest, ForwardsAndFollowsAMovedTarget)
{
    const auto started = controller->start();
    ASSERT_EQ(started.status, ServiceStatus::running) << logText();
    EXPECT_EQ(started.currentTarget, TargetEndpoint(firstTarget.host(), firstTarget.port()));
    // Held open across the move of the target, so that its closing can be seen later.
    const auto oldConnection = echoingConnection(listenPortOf(started));
    ASSERT_TRUE(oldConnection) << logText();
    // The start asked the target itself once; then the forwarded connection came.
    ASSERT_TRUE(started.targetReachability);
    EXPECT_TRUE(started.targetReachability->reachable);
    EXPECT_EQ(firstTarget.connectionCount(), 2);

    // Only the answer of the discovery server changes here; the config is not touched. checkNow
    // has to find the new target by its own lookup.
    discovery.redirectTo(secondTarget.host(), secondTarget.port());
    const auto checked = controller->checkNow();
    EXPECT_EQ(checked.status, ServiceStatus::running) << logText();
    EXPECT_EQ(checked.currentTarget, TargetEndpoint(secondTarget.host(), secondTarget.port()));
    // A running socat keeps the target from its command line, so following the move takes a new
    // process.
    EXPECT_NE(checked.processIdentifier, started.processIdentifier);
    EXPECT_NE(logText().find("; restarting forwarding service"), std::string::npos) << logText();
    // The connection through the old forwarder is ended with it.
    EXPECT_TRUE(oldConnection->waitForClose(10s));

    EXPECT_TRUE(echoingConnection(listenPortOf(checked))) << logText();
    // One connection is the echo just above, the other is the reachability check made by the
    // controller when it moved. The old connection stayed with the first target and does not count
    // here.
    EXPECT_EQ(secondTarget.connectionCount(), 2);
}

TEST_F(ServiceControllerIntegrationTest, HealthCheckStartsAForwarderKilledFromOutside)
{
    const auto started = controller->start();
    ASSERT_EQ(started.status, ServiceStatus::running) << logText();
    ASSERT_TRUE(started.processIdentifier.has_value());
    // The signal goes straight to the process, past the controller, which has to find the loss by
    // itself. SIGKILL cannot be caught, so socat has no chance to clean up.
    ASSERT_EQ(::kill(*started.processIdentifier, SIGKILL), 0);
    // Without this wait the health check could run while the old listener still exists, and would
    // have nothing to restart.
    ASSERT_TRUE(waitUntil([&] { return !SystemTools::isProcessAlive(*started.processIdentifier); }, 10s));

    const auto checked = controller->healthCheck();
    EXPECT_EQ(checked.status, ServiceStatus::running) << logText();
    ASSERT_TRUE(checked.processIdentifier.has_value());
    EXPECT_NE(*checked.processIdentifier, *started.processIdentifier);
    EXPECT_NE(logText().find("Health check restarting missing listener"), std::string::npos) << logText();
    EXPECT_TRUE(echoingConnection(listenPortOf(checked))) << logText();
}

// A forwarder that ended on its own is collected at once, not left a zombie until its
// revival; the revival still knows it afterwards.
TEST_F(ServiceControllerIntegrationTest, AnEndedForwarderIsCollectedBeforeItsRevival)
{
    const auto started = controller->start();
    ASSERT_TRUE(started.processIdentifier.has_value()) << logText();
    const auto pid = *started.processIdentifier;
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    // Gives the one-letter process state from /proc, or "gone" when there is no entry. The state
    // follows the program name in parentheses, and that name may hold parentheses itself, so the
    // last ") " is searched: "4000 (socat) Z 1" gives "Z".
    const auto state = [pid] {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        std::getline(stat, text);
        const auto close = text.rfind(") ");
        return close == std::string::npos ? std::string("gone") : text.substr(close + 2, 1);
    };
    // "Z" means the process has ended but its parent, this test process, has not waited for it.
    // Seeing it first proves that the next call does the collecting.
    ASSERT_TRUE(waitUntil([&] { return state() == "Z"; }, 10s)) << state();

    controller->collectExitedForwarder(pid);
    EXPECT_EQ(state(), "gone");
    // The pid is no longer in the process table, so the revival must rely on what the controller
    // remembers. The log line checked below has to name that same pid.
    const auto revived = controller->reviveForwarder(pid);
    EXPECT_EQ(revived.status, ServiceStatus::running) << logText();
    EXPECT_NE(revived.processIdentifier, started.processIdentifier);
    EXPECT_NE(logText().find("socat exited unexpectedly [PID=" + std::to_string(pid) + "]"),
              std::string::npos)
        << logText();
}

// Auto start at login while discovery answers 500 and no target is cached: the start fails.
// Once discovery works again, the first health check brings forwarding back.
TEST_F(ServiceControllerIntegrationTest, ForwardingComesBackWhenDiscoveryRecovers)
{
    using Reply = BrevantTest::LoopbackHttpServer::Reply;
    discovery.setDefaultReply(Reply::raw("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n"));
    auto config = controller->load().config;
    config.autoStart = true;
    controller->saveConfig(config);

    // The argument stands for the start at login: forwarding starts only if it is true and the
    // config has autoStart set.
    const auto loaded = controller->load(true);
    EXPECT_EQ(loaded.status, ServiceStatus::failed) << logText();
    EXPECT_EQ(loaded.processIdentifier, std::nullopt);
    // A check during the outage tries again and must stay failed, without logging that it passed.
    const auto outage = controller->healthCheck();
    EXPECT_EQ(outage.status, ServiceStatus::failed) << logText();
    EXPECT_EQ(logText().find("Health check passed"), std::string::npos) << logText();

    discovery.redirectTo(firstTarget.host(), firstTarget.port());
    const auto recovered = controller->healthCheck();
    EXPECT_EQ(recovered.status, ServiceStatus::running) << logText();
    EXPECT_EQ(recovered.lastError, std::nullopt);
    EXPECT_NE(logText().find("Health check restarting missing listener"), std::string::npos) << logText();
    EXPECT_TRUE(echoingConnection(listenPortOf(recovered))) << logText();

    // And a stop by the user holds over the next checks.
    ASSERT_EQ(controller->stop().status, ServiceStatus::stopped);
    EXPECT_EQ(controller->healthCheck().status, ServiceStatus::stopped) << logText();
    EXPECT_EQ(controller->healthCheck().processIdentifier, std::nullopt) << logText();
    // Asks the port itself through a separate checker, so the result does not depend on what the
    // controller reports.
    EXPECT_FALSE(NetworkPortChecker().isListening("127.0.0.1", listenPortOf(recovered)));
}

TEST_F(ServiceControllerIntegrationTest, SavingANewListenPortMovesTheForwarder)
{
    const auto started = controller->start();
    ASSERT_EQ(started.status, ServiceStatus::running) << logText();
    auto edited = started.config;
    edited.listenPort = LoopbackAddress::unusedPort();

    const auto saved = controller->saveConfig(edited);
    EXPECT_EQ(saved.status, ServiceStatus::running) << logText();
    EXPECT_EQ(saved.config.listenPort, edited.listenPort);
    EXPECT_TRUE(echoingConnection(listenPortOf(saved))) << logText();
    // Here a refused connect is the success: true ends the wait, while an accepted connection
    // means the old forwarder still listens and the port is tried again.
    EXPECT_TRUE(waitUntil(
        [&] {
            try {
                TcpClient probe("127.0.0.1", listenPortOf(started));
                return false;
            } catch (const std::system_error&) {
                return true;
            }
        },
        10s))
        << "the old port still accepts connections";
}

} // namespace
