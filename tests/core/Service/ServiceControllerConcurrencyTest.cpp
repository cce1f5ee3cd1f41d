#include "core/Service/ControllerHarness.h"

#include "BrevantCore/Service/SerialExecutor.h"

#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace {

using BrevantCore::SerialExecutor;
using BrevantCore::ServiceController;
using BrevantCore::ServiceSnapshot;
using BrevantCore::ServiceStatus;
using BrevantCore::SocatRuntimeStatus;
using BrevantTest::ControllerHarness;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

// Operations submitted as the application submits them, while the discovery server is slow.
class ServiceControllerConcurrencyTest : public testing::Test, protected ControllerHarness {
protected:
    ~ServiceControllerConcurrencyTest() override
    {
        // Never leave the worker waiting on a held lookup.
        resolver->release();
        executor.shutdown();
    }

    std::future<ServiceSnapshot> submit(ServiceSnapshot (ServiceController::*operation)())
    {
        auto promise = std::make_shared<std::promise<ServiceSnapshot>>();
        auto future = promise->get_future();
        executor.submit<ServiceSnapshot>(
            [this, operation] { return ((*controller).*operation)(); },
            [promise](ServiceSnapshot snapshot) { promise->set_value(snapshot); });
        return future;
    }

    static ServiceSnapshot await(std::future<ServiceSnapshot>& future)
    {
        if (future.wait_for(20s) != std::future_status::ready) {
            ADD_FAILURE() << "operation did not finish";
            return {};
        }
        return future.get();
    }

    SerialExecutor executor;
};

TEST_F(ServiceControllerConcurrencyTest, TwoStartsDuringASlowLookupLaunchOneForwarder)
{
    loadWith(config());
    resolver->answer("192.0.2.10", 3260);
    resolver->hold();

    auto first = submit(&ServiceController::start);
    auto second = submit(&ServiceController::start);
    ASSERT_TRUE(resolver->waitForLookups(1));
    resolver->release();

    EXPECT_EQ(await(first).status, ServiceStatus::running);
    const auto last = await(second);
    EXPECT_EQ(last.status, ServiceStatus::running);
    EXPECT_EQ(last.socatRuntimeStatus, SocatRuntimeStatus::trackedSocat(4000));
    EXPECT_EQ(launcher->commands.size(), 1u);
    EXPECT_EQ(resolver->lookupCount(), 1);
    EXPECT_EQ(logLines(), (Lines{"socat started [PID=4000]: 127.0.0.1:18082 -> 192.0.2.10:3260",
                                 "Start skipped: socat already running"}));
}

TEST_F(ServiceControllerConcurrencyTest, AStopDuringASlowStartLeavesTheServiceStopped)
{
    loadWith(config());
    resolver->answer("192.0.2.10", 3260);
    resolver->hold();

    auto start = submit(&ServiceController::start);
    ASSERT_TRUE(resolver->waitForLookups(1));
    auto stop = submit(&ServiceController::stop);
    resolver->release();

    await(start);
    const auto last = await(stop);
    EXPECT_EQ(last.status, ServiceStatus::stopped);
    EXPECT_EQ(last.socatRuntimeStatus, SocatRuntimeStatus::notListening());
    ASSERT_EQ(launcher->processes.size(), 1u);
    EXPECT_FALSE(launcher->processes[0]->running);
    EXPECT_EQ(logLines(), (Lines{"socat started [PID=4000]: 127.0.0.1:18082 -> 192.0.2.10:3260",
                                 "socat stopped [PID=4000]"}));
}

TEST_F(ServiceControllerConcurrencyTest, CancellingFromAnotherThreadEndsAHungLookup)
{
    loadWith(config(std::nullopt));
    resolver->answer("192.0.2.10", 3260);
    resolver->hold(); // a discovery server that never answers

    auto start = submit(&ServiceController::start);
    ASSERT_TRUE(resolver->waitForLookups(1));
    std::thread quitting([this] { controller->cancelCurrentLookup(); });
    quitting.join();

    // A cancelled lookup ends the start; it is no failure of the service.
    const auto snapshot = await(start);
    EXPECT_EQ(snapshot.status, ServiceStatus::stopped);
    EXPECT_EQ(snapshot.lastError, std::nullopt);
    EXPECT_TRUE(launcher->commands.empty());
    EXPECT_EQ(logLines(), (Lines{"Start cancelled: the target lookup was cancelled"}));
}

} // namespace
