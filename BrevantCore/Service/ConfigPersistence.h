#pragma once

#include "BrevantCore/Config/ConfigStore.h"
#include "BrevantCore/Models/ForwarderConfig.h"
#include "BrevantCore/Models/TargetEndpoint.h"
#include "BrevantCore/Service/ForwarderKey.h"

#include <memory>
#include <mutex>
#include <optional>

namespace BrevantCore {

// The working configuration (the whole file: the first forwarder, the additional ones and
// the global settings) and its way to and from the config file. The one copy every forwarder
// reads its settings and its stored target from. Thread-safe: the forwarders' workers adopt
// targets side by side, and each write is of the whole file as it then stands.
class ConfigPersistence {
public:
    explicit ConfigPersistence(std::shared_ptr<ConfigStore> store);
    ConfigPersistence(const ConfigPersistence&) = delete;
    ConfigPersistence& operator=(const ConfigPersistence&) = delete;

    // Reads the file (or creates it) and makes it the working configuration, with the first
    // forwarder's listen port recorded among its recent ports. Raises what the store raises,
    // and the working configuration then stays as it was.
    // `warnings` gets the settings of the file that could not be used and took their defaults.
    ForwarderConfig load(std::vector<std::string>* warnings = nullptr);
    // Records the ports, validates and writes `config`, which then becomes the working
    // configuration; raises and changes nothing when it cannot be written.
    ForwarderConfig save(ForwarderConfig config);

    ForwarderConfig whole() const;
    // One forwarder's settings in the first forwarder's fields, with the global settings of
    // the file; the first forwarder's is the whole configuration. Nothing for an additional
    // forwarder the configuration no longer holds (or no longer uses).
    std::optional<ForwarderConfig> forwarder(const ForwarderKey& key) const;

    // Stores a freshly resolved target as the one `key` forwards to, with its listen port
    // among the recent ones, and writes the file; a failed write is ignored (the target stays
    // in use for this run, the next resolution writes it again). Raises when the listen port
    // cannot be recorded.
    void adoptTarget(const ForwarderKey& key, const TargetEndpoint& target);

    // Adds `ports` to forwarder `key`'s recent ports in `whole` (its own listen port last);
    // raises ForwarderConfig::ValidationError for an invalid one and then changes nothing.
    // Nothing happens for a forwarder `whole` does not hold.
    static void recordListenPorts(ForwarderConfig& whole, const ForwarderKey& key,
                                  const std::vector<std::int64_t>& ports);
    // The configuration `whole` as forwarder `key`'s view of it (see forwarder()).
    static std::optional<ForwarderConfig> viewOf(const ForwarderConfig& whole, const ForwarderKey& key);

private:
    std::shared_ptr<ConfigStore> store_;
    mutable std::mutex mutex_;
    ForwarderConfig config_ = ForwarderConfig::defaults();
};

} // namespace BrevantCore
