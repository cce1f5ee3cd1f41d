#include "core/Service/ControllerHarness.h"

#include "BrevantCore/Networking/HttpClientError.h"
#include "BrevantCore/Networking/TargetResolverError.h"

#include <gtest/gtest.h>

#include <system_error>

namespace {

using BrevantCore::ServiceController;
using BrevantCore::ServiceErrorKind;
using BrevantCore::ServiceSnapshot;
using BrevantCore::ServiceStatus;
using BrevantCore::TargetEndpoint;
using BrevantTest::ControllerHarness;
using Clock = std::chrono::system_clock;

// A controller whose clock the test moves, on the harness's files and fakes.
class LookupFallbackTest : public testing::Test, protected ControllerHarness {
protected:
    Clock::time_point now = BrevantTest::fixedNow();
    std::shared_ptr<ServiceController> timed =
        std::make_shared<ServiceController>(store, logs, resolver, manager, nullptr, [this] { return now; });

    void SetUp() override
    {
        // Forwarding is wanted from load on, so that a health check has a forwarder to look after.
        auto value = config();
        value.autoStart = true;
        store->save(value);
        timed->load();
    }

    // From a stopped forwarder, so that a start does look the target up; a health check then
    // finds it wanted and missing.
    void stopForwarding(const std::string& operation)
    {
        timed->stop();
        if (operation == "health check") {
            timed->load();
        }
    }
};

// The cached target keeps forwarding going, and the snapshot says so with the reason, until
// a lookup succeeds again; the time of the last success stays with it all along.
TEST_F(LookupFallbackTest, FallbackIsReportedUntilTheNextSuccessfulLookup)
{
    const std::vector<std::pair<const char*, ServiceSnapshot (ServiceController::*)()>> operations = {
        {"start", &ServiceController::start},
        {"check", &ServiceController::checkNow},
        {"health check", &ServiceController::healthCheck},
    };
    for (const auto& [name, operation] : operations) {
        resolver->answer("192.0.2.10", 3260);
        const auto succeededAt = now;
        stopForwarding(name);
        auto snapshot = ((*timed).*operation)();
        EXPECT_FALSE(snapshot.lookupFallback) << name;
        EXPECT_EQ(snapshot.lastSuccessfulLookupAt, succeededAt) << name;

        now += std::chrono::minutes(5);
        resolver->failWith(BrevantCore::HttpClientError("Connection timed out after 8001 milliseconds",
                                                        CURLE_OPERATION_TIMEDOUT));
        stopForwarding(name);
        snapshot = ((*timed).*operation)();
        ASSERT_TRUE(snapshot.lookupFallback) << name;
        EXPECT_EQ(snapshot.lookupFallback->failure, "Connection timed out after 8001 milliseconds") << name;
        EXPECT_EQ(snapshot.lookupFallback->failureKind, ServiceErrorKind::discoveryTimedOut) << name;
        EXPECT_EQ(snapshot.lastSuccessfulLookupAt, succeededAt) << name;
        EXPECT_EQ(snapshot.currentTarget, TargetEndpoint("192.0.2.10", 3260)) << name;
        EXPECT_FALSE(snapshot.lastError) << name << ": the service itself is fine";
        // Operations that do not look the target up leave the indication alone.
        EXPECT_TRUE(timed->refreshRuntimeStatus().lookupFallback) << name;

        now += std::chrono::minutes(5);
        resolver->answer("192.0.2.10", 3260);
        stopForwarding(name);
        snapshot = ((*timed).*operation)();
        EXPECT_FALSE(snapshot.lookupFallback) << name;
        EXPECT_EQ(snapshot.lastSuccessfulLookupAt, now) << name;
    }
}

TEST_F(LookupFallbackTest, LookupFailureWithoutCachedTargetIsAnErrorNotAFallback)
{
    store->save(config(std::nullopt));
    timed->load();
    resolver->failWith(BrevantCore::TargetResolverError::missingLocation());
    const auto snapshot = timed->start();
    EXPECT_EQ(snapshot.status, ServiceStatus::failed);
    EXPECT_FALSE(snapshot.lookupFallback);
    EXPECT_FALSE(snapshot.lastSuccessfulLookupAt);
    EXPECT_EQ(snapshot.lastError, "missingLocation");
    EXPECT_EQ(snapshot.lastErrorKind, ServiceErrorKind::missingLocation);
}

// The kind travels with the error text it was found for, and goes when the error goes.
TEST_F(LookupFallbackTest, ErrorKindFollowsTheLastError)
{
    resolver->answer("192.0.2.10", 3260);
    launcher->failure = std::make_exception_ptr(
        std::system_error(ENOENT, std::generic_category(), "cannot launch /usr/bin/socat"));
    auto snapshot = timed->start();
    EXPECT_EQ(snapshot.status, ServiceStatus::failed);
    EXPECT_EQ(snapshot.lastErrorKind, ServiceErrorKind::socatMissing);

    launcher->failure = nullptr;
    snapshot = timed->start();
    EXPECT_EQ(snapshot.status, ServiceStatus::running);
    EXPECT_FALSE(snapshot.lastError);
    EXPECT_FALSE(snapshot.lastErrorKind);
    timed->stop();
    // A forwarder is wanted again, but another program holds its port.
    timed->load();

    occupy("nginx", 812);
    snapshot = timed->refreshRuntimeStatus();
    EXPECT_EQ(snapshot.status, ServiceStatus::failed);
    EXPECT_EQ(snapshot.lastErrorKind, ServiceErrorKind::portOccupied);
}

} // namespace
