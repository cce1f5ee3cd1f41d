#include "BrevantCore/Config/ConfigStore.h"

#include "BrevantCore/Config/JsonArrayTexts.h"
#include "BrevantCore/Support/AtomicFileWriter.h"
#include "BrevantCore/Support/NoReplaceRename.h"
#include "BrevantCore/Support/PrivateDirectory.h"
#include "BrevantCore/Support/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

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

// Whether the file already holds exactly these bytes, privately, as the one name of a file of
// ours: then writing would change nothing but cost an fsync, and churn a file the user may
// have open in an editor. Anything unusual reads as "no", and the write goes ahead.
bool alreadyHolds(const std::filesystem::path& path, const std::string& bytes)
{
    try {
        const auto file = RegularFile::open(path, O_RDONLY);
        struct stat status {};
        if (!file || ::fstat(file->descriptor(), &status) != 0) {
            return false;
        }
        if (status.st_uid != ::geteuid() || (status.st_mode & 077) != 0 || status.st_nlink != 1 ||
            static_cast<std::size_t>(status.st_size) != bytes.size()) {
            return false;
        }
        return file->readAll() == bytes;
    } catch (const std::exception&) {
        return false;
    }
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
    auto object = config.toJson();
    const auto& entries = config.additionalForwarders;
    const bool keepsTexts =
        std::any_of(entries.begin(), entries.end(), [](const auto& entry) { return !entry.isUsable(); });
    if (!keepsTexts) {
        return object.dump(2) + "\n";
    }
    // An entry that is not used goes back exactly as it was read: it stands in the written
    // text as a marker string, which is then replaced by the entry's own text. The marker
    // carries a number that occurs nowhere else in the text, so nothing else is replaced.
    auto& array = object["additionalForwarders"];
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (!entries[index].isUsable()) {
            array[index] = nullptr;
        }
    }
    auto plain = object.dump(2);
    for (const auto& entry : entries) {
        if (!entry.isUsable()) {
            plain += entry.rejection->text;
        }
    }
    std::uint64_t nonce = 0;
    const auto marker = [&nonce](std::size_t index) {
        return nlohmann::json("\u0001kept-entry-" + std::to_string(nonce) + "-" + std::to_string(index))
            .dump();
    };
    while (plain.find(marker(0).substr(0, marker(0).size() - 2)) != std::string::npos) {
        ++nonce;
    }
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (!entries[index].isUsable()) {
            array[index] = nlohmann::json::parse(marker(index));
        }
    }
    auto text = object.dump(2);
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (!entries[index].isUsable()) {
            const auto token = marker(index);
            text.replace(text.find(token), token.size(), entries[index].rejection->text);
        }
    }
    return text + "\n";
}

ForwarderConfig ConfigStore::load(std::vector<std::string>* warnings)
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
        std::vector<std::string> found;
        auto config = ForwarderConfig::fromJson(nlohmann::json::parse(bytes),
                                                JsonArrayTexts::of(bytes, "additionalForwarders"), &found)
                          .validated();
        if (warnings) {
            warnings->insert(warnings->end(), found.begin(), found.end());
        }
        return config;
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
    const auto bytes = encode(config);
    if (alreadyHolds(configURL_, bytes)) {
        return;
    }
    PrivateDirectory::ensure(configURL_.parent_path());
    AtomicFileWriter::write(configURL_, bytes, 0600);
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
