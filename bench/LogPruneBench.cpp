// Applying the log retention to a large log: 50 MB of lines as the health checks write them
// (one every 5 s), spread over the last days, pruned to one day. This runs on the service
// controller's worker at start-up and once a day, never on the window's thread; the figure
// says how long that worker is busy with it.

#include "bench/support/BenchOptions.h"
#include "bench/support/ResultRow.h"
#include "bench/support/Samples.h"

#include "BrevantCore/Logging/LogManager.h"

#include "support/FileText.h"
#include "support/TempDir.h"

#include <chrono>
#include <filesystem>

using namespace BrevantBench;
using BrevantCore::LogManager;

namespace {

constexpr std::size_t logBytes = 50 * 1024 * 1024;

// Lines five seconds apart ending at `now`, oldest first, until the text is `logBytes` long.
std::string healthCheckLog(const LogManager& log, std::chrono::system_clock::time_point now)
{
    const std::string message = "Health check passed";
    const std::size_t lineBytes = 22 + message.size() + 1;
    const std::size_t lines = logBytes / lineBytes;
    std::string text;
    text.reserve(logBytes);
    for (std::size_t i = lines; i-- > 0;) {
        text += "[" + log.timestamp(now - std::chrono::seconds(5 * i)) + "] " + message + "\n";
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    const auto options = BenchOptions::parse(argc, argv);
    const int rounds = options.rounds(5, 2);
    BrevantTest::TempDir home;
    const auto file = home / "service.log";
    LogManager log(file);
    const auto now = std::chrono::system_clock::now();
    const auto bytes = healthCheckLog(log, now);

    Samples ms;
    std::uintmax_t kept = 0;
    for (int round = 0; round < rounds; ++round) {
        BrevantTest::writeFile(file, bytes);
        const auto begin = std::chrono::steady_clock::now();
        log.prune(1, now);
        ms.add(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
        kept = std::filesystem::file_size(file);
    }
    auto row = ResultRow::fromSamples("log prune",
                                      std::to_string(bytes.size() / (1024 * 1024)) + " MiB to one day (" +
                                          std::to_string(kept / 1024) + " KiB kept)",
                                      "ms", ms);
    row.goal = "off the window's thread";
    row.print();
    return 0;
}
