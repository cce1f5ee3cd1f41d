// When the last count of a listener's connections stands and when the kernel is asked again.

#include "BrevantCore/Process/ConnectionCountCache.h"
#include "BrevantCore/Process/SchedulerStatsActivity.h"

#include <gtest/gtest.h>
#include <map>
#include <stdexcept>
#include <unistd.h>

using namespace BrevantCore;

namespace {

// A process identifier missing from the map gives no stamp, which is how a row plays a listener
// that is gone.
struct FakeActivity : ProcessActivityReading {
    std::optional<std::string> stamp(std::int32_t processIdentifier) override
    {
        const auto found = stamps.find(processIdentifier);
        return found == stamps.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    std::map<std::int32_t, std::string> stamps;
};

// Member order matters: activity has to exist before cache takes it. The clock lambda holds this,
// so a Rig must stay where it was built, and moving now forward ages the kept count without any
// sleeping.
struct Rig {
    std::shared_ptr<FakeActivity> activity = std::make_shared<FakeActivity>();
    std::chrono::steady_clock::time_point now{};
    ConnectionCountCache cache{activity, [this] { return now; }, std::chrono::minutes(5)};
    int walks = 0;
    std::int64_t kernelCount = 3;

    // walks rises only when the cache calls the lambda, so it tells a fresh count from a kept one
    // even if both have the same value.
    std::int64_t get(std::optional<std::int32_t> listener, const std::string& host = "127.0.0.1",
                     std::int64_t port = 18082)
    {
        return cache.get(listener, host, port, [this] {
            ++walks;
            return kernelCount;
        });
    }
};

TEST(ConnectionCountCache, CountsAgainOnlyWhenTheListenerRanOrTheQuestionChanged)
{
    struct Case {
        const char* name;
        std::function<void(Rig&)> between;
        std::optional<std::int32_t> listener;
        std::string host;
        std::int64_t port;
        bool walksAgain;
    };
    const std::vector<Case> cases{
        {"nothing happened", [](Rig&) {}, 41, "127.0.0.1", 18082, false},
        {"listener ran", [](Rig& rig) { rig.activity->stamps[41] = "2"; }, 41, "127.0.0.1", 18082, true},
        {"another listener", [](Rig& rig) { rig.activity->stamps[42] = "1"; }, 42, "127.0.0.1", 18082, true},
        {"another port", [](Rig&) {}, 41, "127.0.0.1", 18083, true},
        {"another host", [](Rig&) {}, 41, "::1", 18082, true},
        {"listener gone", [](Rig& rig) { rig.activity->stamps.erase(41); }, 41, "127.0.0.1", 18082, true},
        {"no listener known", [](Rig&) {}, std::nullopt, "127.0.0.1", 18082, true},
        {"just under the age", [](Rig& rig) { rig.now += std::chrono::seconds(299); }, 41, "127.0.0.1", 18082,
         false},
        {"the age reached", [](Rig& rig) { rig.now += std::chrono::minutes(5); }, 41, "127.0.0.1", 18082,
         true},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.activity->stamps[41] = "1";
        EXPECT_EQ(rig.get(41), 3) << c.name;
        // The kernel's answer moves from 3 to 7 between the calls, so a kept count shows up as 3
        // and a new one as 7.
        rig.kernelCount = 7;
        c.between(rig);
        EXPECT_EQ(rig.get(c.listener, c.host, c.port), c.walksAgain ? 7 : 3) << c.name;
        EXPECT_EQ(rig.walks, c.walksAgain ? 2 : 1) << c.name;
    }
}

// A failed count keeps nothing: the next call asks the kernel again.
TEST(ConnectionCountCache, AFailedCountIsNotKept)
{
    Rig rig;
    rig.activity->stamps[41] = "1";
    // This goes past Rig::get, so the failed attempt leaves walks at 0. Of the two calls below,
    // the first has to count and the second is answered from the cache, hence 1.
    EXPECT_THROW(
        rig.cache.get(41, "127.0.0.1", 18082, []() -> std::int64_t { throw std::runtime_error("no"); }),
        std::runtime_error);
    EXPECT_EQ(rig.get(41), 3);
    EXPECT_EQ(rig.get(41), 3);
    EXPECT_EQ(rig.walks, 1);
}

// The real stamp: present for a live process, changing once it has run, absent for none.
TEST(SchedulerStatsActivity, ChangesWhenTheProcessRuns)
{
    SchedulerStatsActivity activity;
    const auto before = activity.stamp(::getpid());
    ASSERT_TRUE(before.has_value());
    // volatile keeps the compiler from dropping the loop, which has to use real processor time for
    // the stamp to change.
    volatile std::uint64_t spin = 0;
    for (int i = 0; i < 5'000'000; ++i) {
        spin = spin + static_cast<std::uint64_t>(i);
    }
    ::usleep(1000);
    EXPECT_NE(activity.stamp(::getpid()), before);
    EXPECT_EQ(activity.stamp(0), std::nullopt);
    EXPECT_EQ(activity.stamp(-1), std::nullopt);
}

} // namespace
