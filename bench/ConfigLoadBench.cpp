// Loading the configuration: a file as Quorel writes it (eight recent ports) against
// hand-made files with many recent ports, up to the size of the largest ones seen in the
// wild (64,000 distinct ports, and about 14 MB of repeats). Loading is meant to grow with
// the file's bytes only, not with the square of its port count.

#include "bench/support/BenchOptions.h"
#include "bench/support/ResultRow.h"
#include "bench/support/Samples.h"

#include "BrevantCore/Config/ConfigStore.h"

#include "support/FileText.h"
#include "support/TempDir.h"

#include <chrono>
#include <nlohmann/json.hpp>

using namespace BrevantBench;
using BrevantCore::ConfigStore;
using BrevantCore::ForwarderConfig;

namespace {

std::string configWithPorts(std::size_t count)
{
    auto json = ForwarderConfig::defaults().toJson();
    auto& ports = json["recentListenPorts"];
    ports = nlohmann::json::array();
    for (std::size_t i = 0; i < count; ++i) {
        ports.push_back(1024 + static_cast<std::int64_t>(i % 64000));
    }
    return json.dump(2);
}

Samples loadTimes(const std::string& bytes, int rounds)
{
    BrevantTest::TempDir home;
    const auto file = home / "Brevant" / "config.json";
    ConfigStore store(file);
    Samples ms;
    for (int round = 0; round < rounds; ++round) {
        BrevantTest::writeFile(file, bytes);
        const auto begin = std::chrono::steady_clock::now();
        store.load();
        ms.add(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
    }
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    const auto options = BenchOptions::parse(argc, argv);
    const int rounds = options.rounds(20, 5);

    const auto written = ConfigStore::encode(ForwarderConfig::defaults());
    const auto floor = loadTimes(written, rounds);
    ResultRow::fromSamples("config load", "as Quorel writes it (" + std::to_string(written.size()) + " B)",
                           "ms", floor)
        .print();
    for (const std::size_t count : {std::size_t{64000}, std::size_t{1200000}}) {
        const auto bytes = configWithPorts(count);
        auto row = ResultRow::fromSamples("config load",
                                          std::to_string(count) + " recent ports (" +
                                              std::to_string(bytes.size() / 1024) + " KiB)",
                                          "ms", loadTimes(bytes, rounds));
        row.ratio = row.median / floor.median();
        row.goal = "milliseconds";
        row.met = row.median < 1000 ? "yes" : "no";
        row.print();
    }
    return 0;
}
