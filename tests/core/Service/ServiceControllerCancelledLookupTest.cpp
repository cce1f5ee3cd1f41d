// Quitting cancels a target lookup in flight to end the operation waiting for it: the
// operation must not take the cancellation for a lookup failure and carry on with the cached
// target (launching a forwarder that the quit then has to stop).

#include "core/Service/ControllerHarness.h"

#include "BrevantCore/Networking/CurlHttpClient.h"
#include "BrevantCore/Networking/TargetResolver.h"
#include "BrevantCore/Service/SerialExecutor.h"

#include "support/LoopbackHttpServer.h"

#include <future>
#include <gtest/gtest.h>

namespace {

using BrevantCore::ServiceController;
using BrevantCore::ServiceSnapshot;
using BrevantCore::ServiceStatus;
using BrevantCore::TargetEndpoint;
using BrevantTest::ControllerHarness;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

// Runs `operation` on a worker as the application does, cancels its lookup once it has begun
// (waited for by `begun`), and returns the operation's snapshot. An operation that goes on
// to a second, held lookup is freed by `unblock` after a bounded wait.
ServiceSnapshot cancelDuring(
    ServiceController& controller, ServiceSnapshot (ServiceController::*operation)(),
    const std::function<bool()>& begun, const std::function<void()>& unblock = [] {})
{
    BrevantCore::SerialExecutor executor;
    std::promise<ServiceSnapshot> done;
    auto result = done.get_future();
    executor.submit<ServiceSnapshot>([&] { return (controller.*operation)(); },
                                     [&](ServiceSnapshot snapshot) { done.set_value(snapshot); });
    EXPECT_TRUE(begun()) << "the lookup never began";
    controller.cancelCurrentLookup();
    if (result.wait_for(20s) != std::future_status::ready) {
        ADD_FAILURE() << "the cancelled operation did not end";
        unblock();
    }
    auto snapshot = result.get();
    executor.shutdown();
    return snapshot;
}

struct CancelCase {
    const char* name;
    ServiceSnapshot (ServiceController::*operation)();
    // A forwarder that is wanted but has gone missing, as the health check meets it.
    bool missingForwarder;
    std::string line;
    friend std::ostream& operator<<(std::ostream& out, const CancelCase& row) { return out << row.name; }
};

class CancelledLookup : public testing::TestWithParam<CancelCase>, protected ControllerHarness {
protected:
    ~CancelledLookup() override { resolver->release(); }
};

TEST_P(CancelledLookup, EndsTheOperationWithoutTheCachedTarget)
{
    const auto& row = GetParam();
    loadWith(config(TargetEndpoint("192.0.2.10", 3260)));
    resolver->answer("192.0.2.10", 3260);
    if (row.missingForwarder) {
        controller->start();
        launcher->processes.back()->running = false;
        std::filesystem::remove(logFile);
    }
    const auto launchesBefore = launcher->commands.size();
    const int lookupsBefore = resolver->lookupCount();
    resolver->hold();

    const auto snapshot = cancelDuring(
        *controller, row.operation, [&] { return resolver->waitForLookups(lookupsBefore + 1); },
        [&] { resolver->release(); });

    EXPECT_EQ(logLines(), Lines{row.line});
    EXPECT_EQ(launcher->commands.size(), launchesBefore) << "a forwarder was launched";
    EXPECT_EQ(snapshot.status, ServiceStatus::stopped);
    EXPECT_EQ(snapshot.lastError, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, CancelledLookup,
    testing::Values(CancelCase{"Start", &ServiceController::start, false,
                               "Start cancelled: the target lookup was cancelled"},
                    CancelCase{"CheckNow", &ServiceController::checkNow, false,
                               "Check cancelled: the target lookup was cancelled"},
                    CancelCase{"HealthCheckOfAMissingForwarder", &ServiceController::healthCheck, true,
                               "Health check cancelled: the target lookup was cancelled"}),
    [](const auto& row) { return std::string(row.param.name); });

// The same with the real lookup (libcurl) against a discovery server that never answers.
TEST(CancelledLookupOfARealClient, StartAgainstASilentServerLaunchesNothing)
{
    ControllerHarness harness;
    BrevantTest::LoopbackHttpServer server;
    server.setDefaultReply(BrevantTest::LoopbackHttpServer::Reply::silence("HTTP/1.1 302 Found\r\n"));
    auto controller = std::make_shared<ServiceController>(
        harness.store, harness.logs,
        std::make_shared<BrevantCore::TargetResolver>(std::make_shared<BrevantCore::CurlHttpClient>()),
        harness.manager, harness.targetProbe, BrevantTest::fixedNow);
    auto value = ControllerHarness::config(TargetEndpoint("192.0.2.10", 3260));
    value.discoveryURL = BrevantTest::url(server.url("/iscsi"));
    harness.store->save(value);
    controller->load();
    std::filesystem::remove(harness.logFile);

    const auto snapshot =
        cancelDuring(*controller, &ServiceController::start, [&] { return server.waitForRequests(1, 10s); });

    EXPECT_EQ(harness.logLines(), Lines{"Start cancelled: the target lookup was cancelled"});
    EXPECT_TRUE(harness.launcher->commands.empty());
    EXPECT_EQ(snapshot.status, ServiceStatus::stopped);
}

} // namespace
