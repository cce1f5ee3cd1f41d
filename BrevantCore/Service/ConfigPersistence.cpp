/*
 * Holds the current forwarder configuration in memory and passes changes on to a ConfigStore. The
 * first forwarder lives in the configuration's own fields and the others in its list of additional
 * forwarders; viewOf() presents one of those in the shape of a first. Callers get copies, and the
 * mutex stays held during store access, so loads and writes cannot interleave.
 */
#include "BrevantCore/Service/ConfigPersistence.h"

#include <algorithm>

namespace BrevantCore {

namespace {

// The pointer leads into the given configuration and is valid only while its list stays unchanged.
// Unusable entries are not found, even by name.
AdditionalForwarder* entryOf(ForwarderConfig& whole, const ForwarderKey& key)
{
    const auto it =
        std::find_if(whole.additionalForwarders.begin(), whole.additionalForwarders.end(),
                     [&](const auto& entry) { return entry.isUsable() && entry.name == key.name(); });
    return it == whole.additionalForwarders.end() ? nullptr : &*it;
}

} // namespace

ConfigPersistence::ConfigPersistence(std::shared_ptr<ConfigStore> store) : store_(std::move(store)) {}

ForwarderConfig ConfigPersistence::load(std::vector<std::string>* warnings)
{
    std::lock_guard lock(mutex_);
    auto loaded = store_->load(warnings);
    // Recorded in memory only; loading writes nothing back.
    loaded.recordListenPorts({loaded.listenPort});
    config_ = loaded;
    return loaded;
}

ForwarderConfig ConfigPersistence::save(ForwarderConfig config)
{
    std::lock_guard lock(mutex_);
    // The store comes first: if it throws, the configuration in memory stays as it was.
    store_->save(config);
    config_ = config;
    return config;
}

ForwarderConfig ConfigPersistence::whole() const
{
    std::lock_guard lock(mutex_);
    return config_;
}

std::optional<ForwarderConfig> ConfigPersistence::forwarder(const ForwarderKey& key) const
{
    std::lock_guard lock(mutex_);
    return viewOf(config_, key);
}

std::optional<ForwarderConfig> ConfigPersistence::viewOf(const ForwarderConfig& whole,
                                                         const ForwarderKey& key)
{
    if (key.isFirst()) {
        return whole;
    }
    auto copy = whole;
    const auto* entry = entryOf(copy, key);
    if (!entry) {
        return std::nullopt;
    }
    // Fields not replaced below keep the values of the whole configuration.
    auto view = copy;
    view.name = entry->name;
    view.listenHost = entry->listenHost;
    view.listenPort = entry->listenPort;
    view.discoveryURL = entry->discoveryURL;
    view.autoStart = entry->autoStart;
    view.target = entry->target;
    view.recentListenPorts = entry->recentListenPorts;
    // A view stands for one forwarder, so giving it to save() would drop the others.
    view.additionalForwarders.clear();
    return view;
}

void ConfigPersistence::recordListenPorts(ForwarderConfig& whole, const ForwarderKey& key,
                                          const std::vector<std::int64_t>& ports)
{
    if (key.isFirst()) {
        whole.recordListenPorts(ports);
    } else if (auto* entry = entryOf(whole, key)) {
        // The entry's ports follow the same rules as the first forwarder's.
        auto view = viewOf(whole, key).value();
        view.recordListenPorts(ports);
        entry->recentListenPorts = view.recentListenPorts;
    }
}

void ConfigPersistence::adoptTarget(const ForwarderKey& key, const TargetEndpoint& target)
{
    std::lock_guard lock(mutex_);
    // Changes go to a copy, so an unknown key leaves both memory and store untouched.
    auto updated = config_;
    if (key.isFirst()) {
        updated.target = target;
    } else if (auto* entry = entryOf(updated, key)) {
        entry->target = target;
    } else {
        return;
    }
    const auto listenPort = viewOf(updated, key).value().listenPort;
    recordListenPorts(updated, key, {listenPort});
    config_ = updated;
    try {
        store_->save(config_);
    } catch (...) {
        // The target stays in use for this run; the next resolution writes it again.
    }
}

} // namespace BrevantCore
