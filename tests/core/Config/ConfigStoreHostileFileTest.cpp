// The configuration store where its path holds something other than a plain file (a real
// FIFO, a symbolic link) and with a hand-made config of 64,000 recent ports: loading never
// blocks, never reads or writes through a link, moves the odd thing aside untouched, and
// keeps only what the app itself would have written.

#include "BrevantCore/Config/ConfigStore.h"

#include "support/Fifo.h"
#include "support/FileText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using BrevantCore::ConfigStore;
using BrevantCore::ForwarderConfig;
using BrevantTest::readFile;
using BrevantTest::writeFile;

std::chrono::system_clock::time_point fixedTime()
{
    return std::chrono::system_clock::from_time_t(1740809109); // 2025-03-01T06:05:09Z
}

const std::string kMovedAside = "config.json.invalid-2025-03-01T06-05-09Z";

std::string validConfigText(std::int64_t listenPort)
{
    auto config = ForwarderConfig::defaults();
    config.listenPort = listenPort;
    config.recentListenPorts = {listenPort};
    return ConfigStore::encode(config);
}

enum class Occupant { fifo, linkToValidConfig, danglingLink };

struct OccupantCase {
    const char* name;
    Occupant occupant;
    friend std::ostream& operator<<(std::ostream& out, const OccupantCase& row) { return out << row.name; }
};

class ConfigPathOccupant : public testing::TestWithParam<OccupantCase> {
protected:
    BrevantTest::TempDir home;
    fs::path folder = home / "config" / "Brevant";
    fs::path file = folder / "config.json";
    fs::path elsewhere = home / "dotfiles" / "config.json";
    ConfigStore store{file, fixedTime};
};

TEST_P(ConfigPathOccupant, IsMovedAsideUntouchedAndReplacedByAPlainFileOfDefaults)
{
    fs::create_directories(folder);
    std::unique_ptr<BrevantTest::Fifo> fifo;
    const std::string linkedBytes = validConfigText(20000);
    switch (GetParam().occupant) {
    case Occupant::fifo:
        fifo = std::make_unique<BrevantTest::Fifo>(file);
        break;
    case Occupant::linkToValidConfig:
        writeFile(elsewhere, linkedBytes);
        fs::create_symlink(elsewhere, file);
        break;
    case Occupant::danglingLink:
        fs::create_symlink(elsewhere, file);
        break;
    }
    const auto kindBefore = fs::symlink_status(file).type();

    std::optional<ForwarderConfig> loaded;
    const auto load = [&] { loaded = store.load(); };
    if (fifo) {
        ASSERT_TRUE(fifo->returnsWithin(load)) << "load blocked on the FIFO";
    } else {
        load();
    }

    EXPECT_EQ(loaded, ForwarderConfig::defaults());
    EXPECT_EQ(fs::symlink_status(folder / kMovedAside).type(), kindBefore);
    EXPECT_EQ(fs::symlink_status(file).type(), fs::file_type::regular);
    EXPECT_EQ(ForwarderConfig::fromJson(nlohmann::json::parse(readFile(file))), ForwarderConfig::defaults());
    if (GetParam().occupant != Occupant::fifo) {
        EXPECT_EQ(fs::read_symlink(folder / kMovedAside), elsewhere);
    }

    // Saving writes the plain file, never the one a link pointed to.
    auto changed = ForwarderConfig::defaults();
    changed.listenPort = 30000;
    store.save(changed);
    EXPECT_EQ(store.load().listenPort, 30000);
    if (GetParam().occupant == Occupant::linkToValidConfig) {
        EXPECT_EQ(readFile(elsewhere), linkedBytes);
    } else {
        EXPECT_FALSE(fs::exists(fs::symlink_status(elsewhere)));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigPathOccupant,
                         testing::Values(OccupantCase{"Fifo", Occupant::fifo},
                                         OccupantCase{"LinkToAValidConfig", Occupant::linkToValidConfig},
                                         OccupantCase{"DanglingLink", Occupant::danglingLink}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ConfigStoreLargeFile, SixtyFourThousandRecentPortsLoadAsTheNewestEight)
{
    BrevantTest::TempDir home;
    const auto file = home / "Brevant" / "config.json";
    // Every valid port once, in order, the listen port among them, then the whole run again
    // with a few invalid entries mixed in: 64,000 distinct ports and as many repeats.
    auto json = nlohmann::json::parse(validConfigText(18082));
    auto& ports = json["recentListenPorts"];
    ports = nlohmann::json::array();
    for (int round = 0; round < 2; ++round) {
        for (std::int64_t port = 1024; port < 1024 + 64000; ++port) {
            ports.push_back(port);
            if (port % 10000 == 0) {
                ports.push_back(80);
                ports.push_back(-1);
                ports.push_back(70000);
            }
        }
    }
    writeFile(file, json.dump(2));

    ConfigStore store(file, fixedTime);
    const auto config = store.load();

    EXPECT_EQ(config.listenPort, 18082);
    EXPECT_EQ(config.recentListenPorts,
              (std::vector<std::int64_t>{65017, 65018, 65019, 65020, 65021, 65022, 65023, 18082}));
    EXPECT_EQ(fs::directory_iterator(file.parent_path())->path(), file) << "loaded as it is, not moved aside";
}

} // namespace
