#pragma once

#include "BrevantCore/Models/ForwarderConfig.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace BrevantCore {

// Keeps the forwarding configuration in one JSON file. Loading never leaves Quorel without
// a configuration: a missing file is created with the defaults, and a file that cannot be
// read, decoded or validated is moved aside ("config.json.invalid-<UTC time>") and replaced
// by the defaults. Saving validates first and writes the whole file atomically, readable by
// its owner only (the discovery URL may carry credentials); a save that would write the bytes
// the file already holds leaves it alone.
class ConfigStore {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    explicit ConfigStore(std::filesystem::path configURL, Clock clock = std::chrono::system_clock::now);
    ConfigStore(const ConfigStore&) = delete;
    ConfigStore& operator=(const ConfigStore&) = delete;

    // Raises only when the recovery itself fails (folder, rename or write). A setting that
    // held a value of the wrong type took its default; `warnings`, when given, receives one
    // line for each, and the file stays where it is.
    ForwarderConfig load(std::vector<std::string>* warnings = nullptr);
    // Raises ForwarderConfig::ValidationError or a file-system error; the old file then stays.
    void save(const ForwarderConfig& config);

    const std::filesystem::path& configURL() const { return configURL_; }

    // The bytes save() writes: pretty-printed, keys sorted at every level.
    static std::string encode(const ForwarderConfig& config);

private:
    void saveInternal(const ForwarderConfig& config);
    void moveCorruptedConfigAside();

    std::filesystem::path configURL_;
    Clock clock_;
};

} // namespace BrevantCore
