// The controller when the world around it fails: a log it cannot write, a forwarder or lsof
// program that is missing or cannot be run, and discovery endpoints that answer badly or not
// at all. Each must end in a clear error (or the cached target), never in a crash or a hang.

#include "core/Service/ControllerHarness.h"

#include "BrevantCore/Networking/CurlHttpClient.h"
#include "BrevantCore/Networking/TargetResolver.h"
#include "BrevantCore/Process/ChildListenerCheck.h"
#include "BrevantCore/Process/LsofListenerProbe.h"
#include "BrevantCore/Process/NetworkPortChecker.h"
#include "BrevantCore/Process/PosixProcessTerminator.h"
#include "BrevantCore/Process/PosixSocatProcessLauncher.h"

#include "support/LoopbackAddress.h"
#include "support/LoopbackHttpServer.h"
#include "support/SelfSignedTlsServer.h"
#include "support/SystemTools.h"
#include "support/TcpEchoServer.h"
#include "support/WaitUntil.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace BrevantCore;
using BrevantTest::ControllerHarness;
using BrevantTest::LoopbackAddress;
using BrevantTest::LoopbackHttpServer;
using BrevantTest::SystemTools;
using namespace std::chrono_literals;

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// ---- The log cannot be written ------------------------------------------------------------

// A file where the log's folder should be: no one, root included, can create the log then.
class UnwritableLogTest : public testing::Test, protected ControllerHarness {
protected:
    void SetUp() override
    {
        fs::create_directories(home / "state");
        std::ofstream(home / "state" / "Logs") << "in the way";
    }
};

TEST_F(UnwritableLogTest, ServiceKeepsWorkingWithoutItsLog)
{
    auto snapshot = controller->load();
    EXPECT_EQ(snapshot.lastError, std::nullopt);
    store->save(config());
    controller->load();

    snapshot = controller->start();
    EXPECT_EQ(snapshot.status, ServiceStatus::running);
    EXPECT_EQ(snapshot.lastError, std::nullopt);
    EXPECT_EQ(snapshot.processIdentifier, 4000);
    ASSERT_EQ(launcher->commands.size(), 1u);

    resolver->answer("192.0.2.20", 3260);
    snapshot = controller->healthCheck();
    EXPECT_EQ(snapshot.status, ServiceStatus::running);
    EXPECT_EQ(snapshot.currentTarget, TargetEndpoint("192.0.2.20", 3260));
    EXPECT_EQ(launcher->commands.size(), 2u) << "a moved target restarts the forwarder";

    snapshot = controller->stop();
    EXPECT_EQ(snapshot.status, ServiceStatus::stopped);
    EXPECT_EQ(snapshot.lastError, std::nullopt);
    EXPECT_EQ(controller->refreshRuntimeStatus().status, ServiceStatus::stopped);
    EXPECT_EQ(controller->readLogs(), "");
    EXPECT_FALSE(fs::exists(logFile));
    // The saved configuration still followed the service.
    EXPECT_EQ(savedConfig().target, TargetEndpoint("192.0.2.20", 3260));
}

// ---- The forwarder or lsof cannot be run --------------------------------------------------

struct BrokenTool {
    const char* name;
    // Makes the unusable program inside `folder` and returns its path.
    std::function<fs::path(const fs::path& folder)> make;
};

const BrokenTool kBrokenTools[] = {
    {"Missing", [](const fs::path& folder) { return folder / "missing" / "tool"; }},
    {"NotExecutable",
     [](const fs::path& folder) {
         // No execute bit at all: exec refuses it for root too.
         fs::create_directories(folder);
         const auto path = folder / "tool";
         std::ofstream(path) << "#!/bin/sh\nexit 0\n";
         fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
         return path;
     }},
    {"AFolder",
     [](const fs::path& folder) {
         fs::create_directories(folder / "tool");
         return folder / "tool";
     }},
};

// The real forwarder layer with one of its two programs replaced.
struct RealForwarderHarness {
    BrevantTest::TempDir home;
    fs::path logFile = home / "service.log";
    std::shared_ptr<ConfigStore> store = std::make_shared<ConfigStore>(home / "config.json");
    std::shared_ptr<BrevantTest::FakeTargetResolver> resolver =
        std::make_shared<BrevantTest::FakeTargetResolver>();
    std::shared_ptr<ServiceController> controller;

    void build(const fs::path& socat, const fs::path& lsof, std::int64_t listenPort,
               const std::string& listenHost = "127.0.0.1")
    {
        auto logs = std::make_shared<LogManager>(logFile);
        // socat's own messages go into the service log, as in the application.
        auto launcher = std::make_shared<PosixSocatProcessLauncher>(
            [logs](const std::string& message) { logs->append(message, std::chrono::system_clock::now()); });
        auto manager = std::make_shared<SocatManager>(socat, std::make_shared<NetworkPortChecker>(), launcher,
                                                      std::make_shared<LsofListenerProbe>(lsof),
                                                      std::make_shared<PosixProcessTerminator>());
        controller = std::make_shared<ServiceController>(store, logs, resolver, manager, nullptr);
        auto config = ControllerHarness::config();
        config.listenPort = listenPort;
        config.listenHost = listenHost;
        store->save(config);
        controller->load();
    }

    std::string lastLogLine() const
    {
        std::istringstream in(BrevantTest::fileText(logFile));
        std::string line;
        std::string last;
        while (std::getline(in, line)) {
            last = line;
        }
        return last.size() > 22 ? last.substr(22) : last;
    }
};

class BrokenSocatTest : public testing::TestWithParam<BrokenTool>, protected RealForwarderHarness {};

TEST_P(BrokenSocatTest, StartFailsNamingTheProgramAndNothingListens)
{
    if (!SystemTools::lsof()) {
        GTEST_SKIP() << "needs lsof";
    }
    const auto socat = GetParam().make(home / "bin");
    const auto port = LoopbackAddress::unusedPort();
    build(socat, *SystemTools::lsof(), port);

    const auto snapshot = controller->start();
    EXPECT_EQ(snapshot.status, ServiceStatus::failed);
    ASSERT_TRUE(snapshot.lastError.has_value());
    EXPECT_TRUE(contains(*snapshot.lastError, socat.string())) << *snapshot.lastError;
    EXPECT_EQ(lastLogLine(), "ERROR: Failed to start service: " + *snapshot.lastError);
    EXPECT_EQ(snapshot.processIdentifier, std::nullopt);
    EXPECT_FALSE(NetworkPortChecker().isListening("127.0.0.1", port));

    // Nothing half-started is left to stop.
    EXPECT_EQ(controller->stop().status, ServiceStatus::stopped);
}

INSTANTIATE_TEST_SUITE_P(Programs, BrokenSocatTest, testing::ValuesIn(kBrokenTools),
                         [](const testing::TestParamInfo<BrokenTool>& row) {
                             return std::string(row.param.name);
                         });

// socat starts and ends at once: 192.0.2.1 is no address of this machine, so its bind fails.
// That is a failed start in socat's own words, never "socat started".
TEST(EarlyExitingSocatTest, IsAFailedStartWithSocatsReasonInTheLog)
{
    if (!SystemTools::socat() || !SystemTools::lsof()) {
        GTEST_SKIP() << "needs socat and lsof";
    }
    RealForwarderHarness harness;
    harness.build(*SystemTools::socat(), *SystemTools::lsof(), LoopbackAddress::unusedPort(), "192.0.2.1");
    harness.resolver->answer("127.0.0.1", 9);

    const auto snapshot = harness.controller->start();
    EXPECT_EQ(snapshot.status, ServiceStatus::failed);
    ASSERT_TRUE(snapshot.lastError.has_value());
    EXPECT_TRUE(contains(*snapshot.lastError, "processExitedAtStart(exit: \"status 1\""))
        << *snapshot.lastError;
    EXPECT_TRUE(contains(*snapshot.lastError, "Cannot assign requested address")) << *snapshot.lastError;
    EXPECT_EQ(snapshot.processIdentifier, std::nullopt);

    const auto log = BrevantTest::fileText(harness.logFile);
    EXPECT_TRUE(contains(log, "] ERROR: Failed to start service: " + *snapshot.lastError + "\n")) << log;
    EXPECT_FALSE(contains(log, "socat started")) << log;
    EXPECT_TRUE(contains(log, "] socat: ")) << log;
    // The user's stop finds nothing left running.
    EXPECT_EQ(harness.controller->stop().status, ServiceStatus::stopped);
}

class BrokenLsofTest : public testing::TestWithParam<BrokenTool>, protected RealForwarderHarness {};

// Without lsof nobody on the port can be named. The forwarder still starts on a free port and
// is known by its process; stopping it works but cannot look for other forwarders on the
// port: a stop all the same, with a warning that names lsof.
TEST_P(BrokenLsofTest, ForwarderRunsAndTheStopNamesTheMissingProgram)
{
    if (!SystemTools::socat()) {
        GTEST_SKIP() << "needs socat";
    }
    const auto lsof = GetParam().make(home / "bin");
    const auto port = LoopbackAddress::unusedPort();
    build(*SystemTools::socat(), lsof, port);

    auto snapshot = controller->refreshRuntimeStatus();
    EXPECT_EQ(snapshot.status, ServiceStatus::stopped);
    EXPECT_EQ(snapshot.socatRuntimeStatus, SocatRuntimeStatus::notListening());

    snapshot = controller->start();
    ASSERT_EQ(snapshot.status, ServiceStatus::running) << snapshot.lastError.value_or("");
    ASSERT_TRUE(snapshot.processIdentifier.has_value());
    const auto pid = *snapshot.processIdentifier;
    EXPECT_EQ(snapshot.socatRuntimeStatus, SocatRuntimeStatus::trackedSocat(pid));
    // Asked of its own socket, not by connecting: a connection would make socat fork a child
    // towards the target, which this stop cannot find without lsof, and whose failure to
    // reach the target would land in the log at any time after.
    EXPECT_TRUE(ChildListenerCheck::listensOn(pid, port));

    snapshot = controller->stop();
    EXPECT_EQ(snapshot.status, ServiceStatus::stopped);
    EXPECT_EQ(snapshot.lastError, std::nullopt);
    const auto log = BrevantTest::fileText(logFile);
    EXPECT_TRUE(contains(log, "] socat stopped [PID=" + std::to_string(pid) + "]\n")) << log;
    EXPECT_TRUE(contains(lastLogLine(), "WARNING: Could not search for other socat processes on 127.0.0.1:" +
                                            std::to_string(port) + ": "))
        << lastLogLine();
    EXPECT_TRUE(contains(lastLogLine(), lsof.string())) << lastLogLine();
    // The forwarder itself was stopped all the same.
    EXPECT_TRUE(BrevantTest::waitUntil([&] { return !SystemTools::isProcessAlive(pid); }));
    EXPECT_TRUE(BrevantTest::waitUntil([&] { return !NetworkPortChecker().isListening("127.0.0.1", port); }));
}

// Another program on the port cannot be named either; the start refuses to touch it.
TEST_P(BrokenLsofTest, UnknownListenerMakesTheStartFailWithThePortNamed)
{
    if (!SystemTools::socat()) {
        GTEST_SKIP() << "needs socat";
    }
    BrevantTest::TcpEchoServer occupant;
    build(*SystemTools::socat(), GetParam().make(home / "bin"), occupant.port());

    const auto snapshot = controller->start();
    EXPECT_EQ(snapshot.status, ServiceStatus::failed);
    const auto expected =
        "portOccupiedByUnknownProcess(host: \"127.0.0.1\", port: " + std::to_string(occupant.port()) + ")";
    EXPECT_EQ(snapshot.lastError, expected);
    EXPECT_EQ(lastLogLine(), "ERROR: Failed to start service: " + expected);
    EXPECT_TRUE(NetworkPortChecker().isListening("127.0.0.1", occupant.port()));
}

INSTANTIATE_TEST_SUITE_P(Programs, BrokenLsofTest, testing::ValuesIn(kBrokenTools),
                         [](const testing::TestParamInfo<BrokenTool>& row) {
                             return std::string(row.param.name);
                         });

// ---- The discovery endpoint misbehaves ----------------------------------------------------

constexpr auto kLookupTimeout = 1500ms;
// Far beyond the time-out: only a hang would take this long.
constexpr auto kHangBound = 30s;

struct DiscoveryFault {
    const char* name;
    // Scripts the server; returns the discovery URL (the TLS row brings its own server).
    std::function<std::string(LoopbackHttpServer& server)> script;
    // Exact description of the failure, or a part of it for libcurl's own texts.
    std::string error;
    bool exact;
};

std::string bigHeaderReply()
{
    return "HTTP/1.1 302 Found\r\nX-Padding: " + std::string(10 * 1024 * 1024, 'a') +
           "\r\nLocation: http://192.0.2.99:3260/\r\n\r\n";
}

const DiscoveryFault kDiscoveryFaults[] = {
    {"ServerErrorWithoutLocation",
     [](LoopbackHttpServer& server) {
         server.setDefaultReply(LoopbackHttpServer::Reply::raw(
             "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 5\r\nConnection: close\r\n\r\noops!"));
         return server.url("/iscsi");
     },
     "missingLocation", true},
    {"Garbage",
     [](LoopbackHttpServer& server) {
         server.setDefaultReply(LoopbackHttpServer::Reply::raw("\x16\x03\x01 not http at all\r\n\r\n"));
         return server.url("/iscsi");
     },
     "invalidHTTPResponse", true},
    {"TenMegabyteHeader",
     [](LoopbackHttpServer& server) {
         server.setDefaultReply(LoopbackHttpServer::Reply::raw(bigHeaderReply()));
         return server.url("/iscsi");
     },
     "Response headers exceed 65536 bytes", true},
    {"EndlessBodyWithoutLocation",
     [](LoopbackHttpServer& server) {
         server.setDefaultReply(LoopbackHttpServer::Reply::endlessBody("HTTP/1.1 200 OK\r\n\r\n"));
         return server.url("/iscsi");
     },
     "missingLocation", true},
    {"ResetConnection",
     [](LoopbackHttpServer& server) {
         server.setDefaultReply(LoopbackHttpServer::Reply::reset());
         return server.url("/iscsi");
     },
     "reset", false},
    {"ClosedWithoutAnswer",
     [](LoopbackHttpServer& server) {
         server.setDefaultReply(LoopbackHttpServer::Reply::close());
         return server.url("/iscsi");
     },
     "Empty reply", false},
    {"SilentServer",
     [](LoopbackHttpServer& server) {
         server.setDefaultReply(LoopbackHttpServer::Reply::silence("HTTP/1.1 302 Found\r\n"));
         return server.url("/iscsi");
     },
     "timed out", false},
};

// The controller with the real lookup (libcurl, short time-out) and fakes below the forwarder.
class DiscoveryFaultHarness : protected ControllerHarness {
protected:
    std::shared_ptr<ServiceController> realController = std::make_shared<ServiceController>(
        store, logs, std::make_shared<TargetResolver>(std::make_shared<CurlHttpClient>(), kLookupTimeout),
        manager, nullptr, BrevantTest::fixedNow);

    void loadFrom(const std::string& discoveryURL, std::optional<TargetEndpoint> cached)
    {
        auto value = config(std::move(cached));
        value.discoveryURL = BrevantTest::url(discoveryURL);
        store->save(value);
        realController->load();
        fs::remove(logFile);
    }

    // Runs one controller operation, failing the test when it outlasts kHangBound.
    ServiceSnapshot timed(const std::function<ServiceSnapshot()>& operation)
    {
        const auto began = std::chrono::steady_clock::now();
        auto result = operation();
        EXPECT_LT(std::chrono::steady_clock::now() - began, kHangBound);
        return result;
    }

    void expectError(const std::optional<std::string>& text, const std::string& expected, bool exact)
    {
        ASSERT_TRUE(text.has_value());
        if (exact) {
            EXPECT_EQ(*text, expected);
        } else {
            EXPECT_TRUE(contains(*text, expected)) << *text;
        }
    }
};

class DiscoveryFaultTest : public testing::TestWithParam<DiscoveryFault>, protected DiscoveryFaultHarness {
protected:
    LoopbackHttpServer server;
    std::string discoveryURL = GetParam().script(server);
};

TEST_P(DiscoveryFaultTest, StartWithoutCachedTargetFailsWithTheReason)
{
    loadFrom(discoveryURL, std::nullopt);
    const auto snapshot = timed([&] { return realController->start(); });
    EXPECT_EQ(snapshot.status, ServiceStatus::failed);
    expectError(snapshot.lastError, GetParam().error, GetParam().exact);
    EXPECT_EQ(logLines(),
              std::vector<std::string>{"ERROR: Failed to start service: " + snapshot.lastError.value_or("")});
    EXPECT_TRUE(launcher->commands.empty());
}

TEST_P(DiscoveryFaultTest, StartWithCachedTargetForwardsThereAndWarns)
{
    loadFrom(discoveryURL, TargetEndpoint("192.0.2.10", 3260));
    const auto snapshot = timed([&] { return realController->start(); });
    EXPECT_EQ(snapshot.status, ServiceStatus::running);
    EXPECT_EQ(snapshot.lastError, std::nullopt);
    EXPECT_EQ(snapshot.currentTarget, TargetEndpoint("192.0.2.10", 3260));
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 2u);
    const std::string prefix = "WARNING: Start dynamic target lookup failed from " + discoveryURL + ": ";
    EXPECT_TRUE(lines[0].starts_with(prefix)) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("; using cached target 192.0.2.10:3260")) << lines[0];
    EXPECT_TRUE(contains(lines[0], GetParam().error)) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("socat started [PID=4000]")) << lines[1];
}

TEST_P(DiscoveryFaultTest, CheckNowWithoutCachedTargetReportsTheFailure)
{
    loadFrom(discoveryURL, std::nullopt);
    const auto snapshot = timed([&] { return realController->checkNow(); });
    EXPECT_EQ(snapshot.status, ServiceStatus::failed);
    expectError(snapshot.lastError, GetParam().error, GetParam().exact);
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "ERROR: Target resolution failed: " + snapshot.lastError.value_or(""));
    EXPECT_TRUE(lines[1].starts_with("Check result: status=failed")) << lines[1];
}

TEST_P(DiscoveryFaultTest, CheckNowWithCachedTargetKeepsIt)
{
    loadFrom(discoveryURL, TargetEndpoint("192.0.2.10", 3260));
    const auto snapshot = timed([&] { return realController->checkNow(); });
    EXPECT_EQ(snapshot.lastError, std::nullopt);
    EXPECT_EQ(snapshot.currentTarget, TargetEndpoint("192.0.2.10", 3260));
    EXPECT_EQ(savedConfig().target, TargetEndpoint("192.0.2.10", 3260));
    const auto lines = logLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines[0].starts_with("WARNING: Check dynamic target lookup failed from ")) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(Replies, DiscoveryFaultTest, testing::ValuesIn(kDiscoveryFaults),
                         [](const testing::TestParamInfo<DiscoveryFault>& row) {
                             return std::string(row.param.name);
                         });

// An endless body behind a good Location is no fault: the body is never read.
TEST(DiscoveryEndlessBody, TargetIsTakenFromTheHeadersWithoutReadingTheBody)
{
    struct Harness : DiscoveryFaultHarness {
        using DiscoveryFaultHarness::loadFrom;
        using DiscoveryFaultHarness::realController;
        using DiscoveryFaultHarness::timed;
    } harness;
    LoopbackHttpServer server(LoopbackHttpServer::Reply::endlessBody(
        "HTTP/1.1 302 Found\r\nLocation: http://192.0.2.30:3260/\r\nContent-Length: 100000000000\r\n\r\n"));
    harness.loadFrom(server.url("/iscsi"), std::nullopt);
    const auto snapshot = harness.timed([&] { return harness.realController->start(); });
    EXPECT_EQ(snapshot.status, ServiceStatus::running) << snapshot.lastError.value_or("");
    EXPECT_EQ(snapshot.currentTarget, TargetEndpoint("192.0.2.30", 3260));
    EXPECT_LT(server.bodyBytesSent(), 64u * 1024 * 1024);
}

class UntrustedTlsTest : public testing::Test, protected DiscoveryFaultHarness {};

// A certificate nobody vouches for is refused, whatever the answer behind it would say.
TEST_F(UntrustedTlsTest, SelfSignedCertificateIsRefusedAndTheCachedTargetUsed)
{
    std::unique_ptr<BrevantTest::SelfSignedTlsServer> tls;
    try {
        tls = std::make_unique<BrevantTest::SelfSignedTlsServer>();
    } catch (const std::exception& error) {
        GTEST_SKIP() << error.what();
    }
    loadFrom(tls->url(), std::nullopt);
    auto snapshot = timed([&] { return realController->start(); });
    EXPECT_EQ(snapshot.status, ServiceStatus::failed);
    ASSERT_TRUE(snapshot.lastError.has_value());
    EXPECT_TRUE(contains(*snapshot.lastError, "certificate")) << *snapshot.lastError;
    EXPECT_EQ(logLines(), std::vector<std::string>{"ERROR: Failed to start service: " + *snapshot.lastError});

    loadFrom(tls->url(), TargetEndpoint("192.0.2.10", 3260));
    snapshot = timed([&] { return realController->start(); });
    EXPECT_EQ(snapshot.status, ServiceStatus::running);
    EXPECT_EQ(snapshot.currentTarget, TargetEndpoint("192.0.2.10", 3260));
    const auto lines = logLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines[0].starts_with("WARNING: Start dynamic target lookup failed from " + tls->url() + ": "))
        << lines[0];
    EXPECT_TRUE(contains(lines[0], "certificate")) << lines[0];
}

} // namespace
