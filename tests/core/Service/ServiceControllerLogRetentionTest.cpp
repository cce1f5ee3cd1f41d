#include "core/Service/ControllerHarness.h"

#include <gtest/gtest.h>

// The log keeps logRetentionDays: pruned when the configuration is loaded at start-up and then
// once a day by the health checks, on the controller's own worker.

namespace {

using BrevantTest::ControllerHarness;
using namespace std::chrono_literals;

class LogRetentionTest : public testing::Test, protected ControllerHarness {
protected:
    std::chrono::system_clock::time_point now = BrevantTest::fixedNow();
    std::shared_ptr<BrevantCore::ServiceController> clocked =
        std::make_shared<BrevantCore::ServiceController>(store, logs, resolver, manager, nullptr,
                                                         [this] { return now; });

    void configure(std::int64_t retentionDays)
    {
        auto value = config();
        value.logRetentionDays = retentionDays;
        store->save(value);
        resolver->answer("192.0.2.10", 3260);
    }
    // A line stamped `age` before the test's clock.
    void writeLineAged(std::chrono::system_clock::duration age, const std::string& text)
    {
        logs->append(text, now - age);
    }
    bool logHas(const std::string& text) const
    {
        return BrevantTest::fileText(logFile).find(text) != std::string::npos;
    }
};

TEST_F(LogRetentionTest, LoadPrunesAndHealthChecksPruneOnceADay)
{
    configure(2);
    writeLineAged(72h, "three days old");
    writeLineAged(1h, "an hour old");
    clocked->load();
    EXPECT_FALSE(logHas("three days old"));
    EXPECT_TRUE(logHas("an hour old"));

    // Within the day: old lines stay until the next prune.
    writeLineAged(96h, "written late");
    now += 23h;
    clocked->healthCheck();
    EXPECT_TRUE(logHas("written late"));

    now += 1h;
    clocked->healthCheck();
    EXPECT_FALSE(logHas("written late"));
    EXPECT_TRUE(logHas("an hour old")) << "25 hours old is within two days";
}

TEST_F(LogRetentionTest, NoRetentionBelowOneDay)
{
    for (const std::int64_t days : {0, -1}) {
        configure(days);
        writeLineAged(400 * 24h, "very old");
        clocked->load();
        now += 48h;
        clocked->healthCheck();
        EXPECT_TRUE(logHas("very old")) << days;
    }
}

// A log that cannot be pruned (bytes another program wrote that are no UTF-8) is left as it
// is, and the reason is logged instead of being lost.
TEST_F(LogRetentionTest, APruneThatFailsIsReportedAndChangesNothing)
{
    configure(1);
    writeLineAged(72h, "old \xFF line");
    clocked->load();
    EXPECT_TRUE(logHas("old \xFF line"));
    EXPECT_TRUE(logHas("] WARNING: Log retention could not be applied: ")) << BrevantTest::fileText(logFile);
}

} // namespace
