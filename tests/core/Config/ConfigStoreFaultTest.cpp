// The configuration store on a file system that is full or read-only: a real tmpfs, so that
// the failures are the kernel's own (ENOSPC, EROFS) and hold for root as well. Whatever
// fails, the error names the file, the old file keeps its bytes and nothing half-written or
// temporary is left behind.

#include "BrevantCore/Config/ConfigStore.h"

#include "support/FileText.h"
#include "support/TempDir.h"
#include "support/TmpfsMount.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using BrevantCore::ConfigStore;
using BrevantCore::ForwarderConfig;
using BrevantTest::readFile;

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename() != "lost+found") {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::chrono::system_clock::time_point fixedTime()
{
    return std::chrono::system_clock::from_time_t(1740809109); // 2025-03-01T06:05:09Z
}

ForwarderConfig savedConfig()
{
    auto config = ForwarderConfig::defaults();
    config.listenPort = 20000;
    config.target = BrevantCore::TargetEndpoint("192.0.2.10", 3260);
    return config;
}

ForwarderConfig changedConfig()
{
    auto config = savedConfig();
    config.listenHost = "0.0.0.0";
    config.target = BrevantCore::TargetEndpoint("192.0.2.20", 3260);
    return config;
}

const std::string kMovedAside = "config.json.invalid-2025-03-01T06-05-09Z";
const std::string kBadBytes = "{\"listenPort\": 80, half a file";

enum class Existing { none, valid, bad };
enum class Fault { full, readOnly };
enum class Operation { load, save };

struct FaultCase {
    const char* name;
    Existing existing;
    Fault fault;
    Operation operation;
    int error;
    // Every name in the folder afterwards ("filler" is the file that filled the disk).
    std::vector<std::string> namesAfter;
};

class ConfigStoreFault : public testing::TestWithParam<FaultCase> {
protected:
    void SetUp() override
    {
        if (!disk.mounted()) {
            GTEST_SKIP() << disk.reason();
        }
    }

    BrevantTest::TempDir home;
    fs::path folder = home / "Brevant";
    BrevantTest::TmpfsMount disk{folder, 64 * 1024};
    fs::path file = folder / "config.json";
    ConfigStore store{file, fixedTime};
};

TEST_P(ConfigStoreFault, RaisesNamingTheFileAndLeavesTheOldBytes)
{
    const auto& row = GetParam();
    std::string before;
    auto expectedLater = ForwarderConfig::defaults();
    if (row.existing == Existing::valid) {
        store.save(savedConfig());
        before = readFile(file);
        expectedLater = store.load();
    } else if (row.existing == Existing::bad) {
        std::ofstream(file, std::ios::binary) << kBadBytes;
        before = kBadBytes;
    }
    if (row.fault == Fault::full) {
        disk.fill();
    } else {
        ASSERT_TRUE(disk.setReadOnly(true));
    }

    try {
        if (row.operation == Operation::save) {
            store.save(changedConfig());
        } else {
            store.load();
        }
        ADD_FAILURE() << "no error raised";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), row.error) << error.what();
        EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos) << error.what();
    }

    EXPECT_EQ(namesIn(folder), row.namesAfter);
    for (const auto& name : row.namesAfter) {
        if (name != "filler") {
            EXPECT_EQ(readFile(folder / name), before) << name;
        }
    }

    // Once there is room (or write access) again, the store carries on from what is there.
    ASSERT_TRUE(disk.setReadOnly(false));
    fs::remove(folder / "filler");
    EXPECT_EQ(store.load(), expectedLater);
}

INSTANTIATE_TEST_SUITE_P(
    OnTmpfs, ConfigStoreFault,
    testing::Values(
        FaultCase{"SaveOnFullDisk",
                  Existing::valid,
                  Fault::full,
                  Operation::save,
                  ENOSPC,
                  {"config.json", "filler"}},
        FaultCase{"FirstSaveOnFullDisk", Existing::none, Fault::full, Operation::save, ENOSPC, {"filler"}},
        FaultCase{"LoadCreatingDefaultsOnFullDisk",
                  Existing::none,
                  Fault::full,
                  Operation::load,
                  ENOSPC,
                  {"filler"}},
        // The rename aside needs no room; the defaults that would follow it do not fit.
        FaultCase{"LoadReplacingBadFileOnFullDisk",
                  Existing::bad,
                  Fault::full,
                  Operation::load,
                  ENOSPC,
                  {kMovedAside, "filler"}},
        FaultCase{
            "SaveOnReadOnlyDisk", Existing::valid, Fault::readOnly, Operation::save, EROFS, {"config.json"}},
        FaultCase{"LoadCreatingDefaultsOnReadOnlyDisk",
                  Existing::none,
                  Fault::readOnly,
                  Operation::load,
                  EROFS,
                  {}},
        // The bad file cannot be moved aside: it stays as it is and no defaults are written.
        FaultCase{"LoadOfBadFileOnReadOnlyDisk",
                  Existing::bad,
                  Fault::readOnly,
                  Operation::load,
                  EROFS,
                  {"config.json"}}),
    [](const testing::TestParamInfo<FaultCase>& row) { return std::string(row.param.name); });

TEST(ConfigStoreReadOnly, ValidFileStillLoadsFromAReadOnlyDisk)
{
    BrevantTest::TempDir home;
    BrevantTest::TmpfsMount disk(home / "Brevant", 64 * 1024);
    if (!disk.mounted()) {
        GTEST_SKIP() << disk.reason();
    }
    ConfigStore store(home / "Brevant" / "config.json", fixedTime);
    store.save(savedConfig());
    const auto loaded = store.load();
    ASSERT_TRUE(disk.setReadOnly(true));
    EXPECT_EQ(store.load(), loaded);
}

// The same refusal without root, through the folder's mode bits (root would ignore them).
TEST(ConfigStoreReadOnly, BadFileInAFolderWithoutWriteAccessStaysAndLoadRaises)
{
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root ignores mode bits; the tmpfs cases cover root";
    }
    BrevantTest::TempDir home;
    const auto folder = home / "Brevant";
    fs::create_directories(folder);
    std::ofstream(folder / "config.json", std::ios::binary) << kBadBytes;
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    ConfigStore store(folder / "config.json", fixedTime);
    EXPECT_THROW(store.load(), std::system_error);
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"config.json"});
    EXPECT_EQ(readFile(folder / "config.json"), kBadBytes);
}

} // namespace
