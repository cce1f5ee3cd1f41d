// A process saving the configuration in a tight loop is killed with SIGKILL at random moments,
// as when the application is killed or the machine loses power mid-save. Every time, the file
// must be exactly the old or the new configuration: never empty, never half-written, never
// taken for a bad file (which load would move aside and replace with the defaults). Temporary
// files of the interrupted saves must not pile up.

#include "BrevantCore/Config/ConfigStore.h"

#include "support/FileText.h"
#include "support/TempDir.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using BrevantCore::ConfigStore;
using BrevantCore::ForwarderConfig;
using BrevantTest::readFile;

ForwarderConfig configWithTarget(const std::string& host)
{
    auto config = ForwarderConfig::defaults();
    config.target = BrevantCore::TargetEndpoint(host, 3260);
    return config;
}

// Starts the way the application does (load, which tidies up after an earlier kill), then
// saves the two configurations in turn until it is killed.
pid_t startSavingLoop(const fs::path& file, const ForwarderConfig& first, const ForwarderConfig& second)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        try {
            ConfigStore store(file);
            store.load();
            for (;;) {
                store.save(first);
                store.save(second);
            }
        } catch (...) {
        }
        ::_exit(3);
    }
    return pid;
}

TEST(ConfigStoreKill, FileIsAlwaysTheOldOrTheNewConfigAndTemporaryFilesStayBounded)
{
    BrevantTest::TempDir home;
    const auto folder = home / "Brevant";
    const auto file = folder / "config.json";
    const auto first = configWithTarget("192.0.2.10");
    const auto second = configWithTarget("192.0.2.20");
    ConfigStore(file).save(first);
    const std::string firstBytes = ConfigStore::encode(first);
    const std::string secondBytes = ConfigStore::encode(second);

    std::mt19937 random(20250301);
    std::uniform_int_distribution<int> delayMicroseconds(500, 20000);
    constexpr int rounds = 50;
    int killedMidSave = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const pid_t pid = startSavingLoop(file, first, second);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving loop ended by itself: " << status;

        const auto bytes = readFile(file);
        ASSERT_TRUE(bytes == firstBytes || bytes == secondBytes) << "file holds: " << bytes;
        int temporaryFiles = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const auto name = entry.path().filename().string();
            ASSERT_EQ(name.find("config.json.invalid-"), std::string::npos) << name;
            if (name != "config.json") {
                ++temporaryFiles;
            }
        }
        // At most the one of the save that was just killed: each start removes older ones.
        ASSERT_LE(temporaryFiles, 1);
        killedMidSave += temporaryFiles;
    }
    // Shows in the test's output how often a kill landed inside a save (between the
    // temporary file's creation and the rename).
    RecordProperty("killedMidSave", killedMidSave);

    const auto loaded = ConfigStore(file).load();
    EXPECT_TRUE(loaded == first || loaded == second);
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().filename(), "config.json") << "left after a clean start";
    }
}

} // namespace
