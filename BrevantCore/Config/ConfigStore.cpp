#include "BrevantCore/Config/ConfigStore.h"

#include "BrevantCore/Support/AtomicFileWriter.h"
#include "BrevantCore/Support/NoReplaceRename.h"
#include "BrevantCore/Support/PrivateDirectory.h"
#include "BrevantCore/Support/RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <system_error>

namespace BrevantCore {

namespace {

// A FIFO, device or symbolic link at the path is refused like unreadable bytes (and then
// moved aside): reading a FIFO would block the service for good, and a link is not followed.
std::string readWholeFile(const std::filesystem::path& path)
{
    const auto file = RegularFile::open(path, O_RDONLY);
    if (!file) {
        throw std::system_error(ENOENT, std::generic_category(), "Cannot read " + path.string());
    }
    return file->readAll();
}

// ISO 8601 in UTC with the colons replaced by hyphens: 2025-03-01T06-05-09Z.
std::string fileNameTimestamp(std::chrono::system_clock::time_point when)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H-%M-%SZ", &utc);
    return buffer;
}

} // namespace

ConfigStore::ConfigStore(std::filesystem::path configURL, Clock clock)
    : configURL_(std::move(configURL)), clock_(std::move(clock))
{
}

std::string ConfigStore::encode(const ForwarderConfig& config)
{
    // nlohmann's objects keep their keys sorted, so the same configuration always gives
    // the same bytes.
    return config.toJson().dump(2) + "\n";
}

ForwarderConfig ConfigStore::load()
{
    // Quorel loads at start-up, and never while one of its own saves runs: the moment to clear
    // what saves interrupted by a kill or a power cut left behind.
    AtomicFileWriter::removeLeftovers(configURL_);
    std::error_code error;
    const bool exists = std::filesystem::exists(std::filesystem::symlink_status(configURL_, error));
    if (!exists) {
        saveInternal(ForwarderConfig::defaults());
        return ForwarderConfig::defaults();
    }
    try {
        const auto bytes = readWholeFile(configURL_);
        return ForwarderConfig::fromJson(nlohmann::json::parse(bytes)).validated();
    } catch (const std::exception&) {
        // The reason is not kept: the file itself is kept aside for the user to look at.
    }
    moveCorruptedConfigAside();
    saveInternal(ForwarderConfig::defaults());
    return ForwarderConfig::defaults();
}

void ConfigStore::save(const ForwarderConfig& config)
{
    config.validated();
    saveInternal(config);
}

void ConfigStore::saveInternal(const ForwarderConfig& config)
{
    PrivateDirectory::ensure(configURL_.parent_path());
    AtomicFileWriter::write(configURL_, encode(config), 0600);
}

void ConfigStore::moveCorruptedConfigAside()
{
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(configURL_, error))) {
        return;
    }
    const auto destination =
        configURL_.parent_path() / ("config.json.invalid-" + fileNameTimestamp(clock_()));
    // A plain rename would silently replace a file moved aside earlier in the same second.
    NoReplaceRename::move(configURL_, destination);
}

} // namespace BrevantCore
