/*
 * Builds, checks and stores the forwarder settings, and moves them to and from JSON. The public
 * constructor throws on a port out of range, whereas fromJson goes through the Unchecked
 * constructor, repairs what has a fallback and leaves the range of the first listen port to
 * validated(). Additional forwarders are decoded last, because each is checked against the first
 * forwarder and the usable entries before it. One that fails is kept as a rejected entry, which
 * the checks then skip and toJson still writes.
 */
#include "BrevantCore/Models/ForwarderConfig.h"

#include "BrevantCore/Models/JsonFields.h"
#include "BrevantCore/Models/ListenAddressOverlap.h"
#include "BrevantCore/Support/DescriptionText.h"
#include "BrevantCore/Support/UnicodeWhitespace.h"

#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>

namespace BrevantCore {

using nlohmann::json;

std::string ForwarderConfig::ValidationError::description() const
{
    switch (kind_) {
    case Case::emptyForwarderName:
        return "emptyForwarderName";
    case Case::duplicateForwarderName:
        return "duplicateForwarderName(" + DescriptionText::quoted(name_) + ")";
    case Case::listenAddressInUse:
        return "listenAddressInUse(host: " + DescriptionText::quoted(host_) +
               ", port: " + std::to_string(port_) + ", forwarder: " + DescriptionText::quoted(name_) + ")";
    // Leaves the switch for the return below it, so the function returns a value on each path
    // without a default label, and a compiler can still warn about an enumerator that has no case.
    case Case::invalidListenPort:
        break;
    }
    return "invalidListenPort(" + std::to_string(port_) + ")";
}

const Url& ForwarderConfig::defaultDiscoveryURL()
{
    // Parsed once, on the first call. A local static is ready whenever another initialiser asks
    // for it and is set up safely when threads race, which a namespace-scope object would not
    // guarantee across source files.
    static const Url url = [] {
        auto parsed = Url::parse("http://discovery.example.com/dynamic-port");
        if (!parsed) {
            // A placeholder that does not parse is a programming error.
            std::cerr << "The built-in discovery URL does not parse\n";
            std::abort();
        }
        return *parsed;
    }();
    return url;
}

const ForwarderConfig& ForwarderConfig::defaults()
{
    // The empty list of recent ports does not stay empty: with a limit above 0, the constructor's
    // normalisation puts the default listen port into it.
    static const ForwarderConfig value(defaultListenHost, defaultListenPort, defaultDiscoveryURL(),
                                       defaultCheckIntervalSeconds, defaultFailureThreshold, defaultAutoStart,
                                       defaultLogRetentionDays, std::nullopt, {});
    return value;
}

// Delegates with an empty recent list and fills it in the body, after the checks. The ports must
// be checked before they are normalised, because normalising silently drops those out of range:
// [8080, 70000] has to throw here, not shrink to [8080].
ForwarderConfig::ForwarderConfig(std::string listenHost_, std::int64_t listenPort_, Url discoveryURL_,
                                 std::int64_t checkIntervalSeconds_, std::int64_t failureThreshold_,
                                 bool autoStart_, std::int64_t logRetentionDays_,
                                 std::optional<TargetEndpoint> target_,
                                 std::vector<std::int64_t> recentListenPorts_)
    : ForwarderConfig(Unchecked{}, std::move(listenHost_), listenPort_, std::move(discoveryURL_),
                      checkIntervalSeconds_, failureThreshold_, autoStart_, logRetentionDays_,
                      std::move(target_), {})
{
    validateListenPort(listenPort);
    validatePorts(recentListenPorts_);
    recentListenPorts = normalizedRecentListenPorts(recentListenPorts_, listenPort, recentListenPortsLimit);
}

// Stores the values as they come. Whoever uses it has to pass a recent list that is already
// normalised, or normalise it afterwards.
ForwarderConfig::ForwarderConfig(Unchecked, std::string listenHost_, std::int64_t listenPort_,
                                 Url discoveryURL_, std::int64_t checkIntervalSeconds_,
                                 std::int64_t failureThreshold_, bool autoStart_,
                                 std::int64_t logRetentionDays_, std::optional<TargetEndpoint> target_,
                                 std::vector<std::int64_t> recentListenPorts_)
    : listenHost(std::move(listenHost_)), listenPort(listenPort_), discoveryURL(std::move(discoveryURL_)),
      checkIntervalSeconds(checkIntervalSeconds_), failureThreshold(failureThreshold_), autoStart(autoStart_),
      logRetentionDays(logRetentionDays_), target(std::move(target_)),
      recentListenPorts(std::move(recentListenPorts_))
{
}

void ForwarderConfig::validateListenPort(std::int64_t port)
{
    if (!isValidListenPort(port)) {
        throw ValidationError::invalidListenPort(port);
    }
}

void ForwarderConfig::validatePorts(const std::vector<std::int64_t>& ports)
{
    for (auto port : ports) {
        validateListenPort(port);
    }
}

// Throws at the first problem, otherwise returns a copy. Rejected entries are passed over, since
// one of them would otherwise make the whole configuration fail.
ForwarderConfig ForwarderConfig::validated() const
{
    validateListenPort(listenPort);
    validatePorts(recentListenPorts);
    for (std::size_t index = 0; index < additionalForwarders.size(); ++index) {
        if (additionalForwarders[index].isUsable()) {
            validateAdditional(index);
        }
    }
    return *this;
}

// Needs an index inside the list. It looks only at the first forwarder and at earlier entries, so
// it also works while decodeForwarders is still filling the list, and each pair is compared once.
// In a clash the earlier entry stands and the later one is reported.
void ForwarderConfig::validateAdditional(std::size_t index) const
{
    const auto& entry = additionalForwarders[index];
    validateListenPort(entry.listenPort);
    validatePorts(entry.recentListenPorts);
    if (UnicodeWhitespace::trimmed(entry.name).empty()) {
        throw ValidationError::emptyForwarderName();
    }
    // Names are compared exactly as written; only the blank test above trims. "a" and "a "
    // therefore count as two names.
    if (entry.name == effectiveName()) {
        throw ValidationError::duplicateForwarderName(entry.name);
    }
    if (ListenAddressOverlap::between(entry.listenHost, entry.listenPort, listenHost, listenPort)) {
        throw ValidationError::listenAddressInUse(entry.listenHost, entry.listenPort, effectiveName());
    }
    for (std::size_t earlier = 0; earlier < index; ++earlier) {
        const auto& other = additionalForwarders[earlier];
        // A rejected entry may still carry a name, but it does not reserve it: if an entry "x" was
        // rejected for its port, a later "x" can be used.
        if (!other.isUsable()) {
            continue;
        }
        if (entry.name == other.name) {
            throw ValidationError::duplicateForwarderName(entry.name);
        }
        if (ListenAddressOverlap::between(entry.listenHost, entry.listenPort, other.listenHost,
                                          other.listenPort)) {
            throw ValidationError::listenAddressInUse(entry.listenHost, entry.listenPort, other.name);
        }
    }
}

void ForwarderConfig::recordListenPorts(const std::vector<std::int64_t>& ports)
{
    // Checked before anything changes, so a bad port throws and leaves the list as it was.
    validatePorts(ports);
    std::vector<std::int64_t> candidates = recentListenPorts;
    // New ports go at the end, which counts as newest. With listen port 9000 and a list of [7000,
    // 8000, 9000], recording 7000 gives [8000, 7000, 9000] if the limit is at least three.
    candidates.insert(candidates.end(), ports.begin(), ports.end());
    recentListenPorts = normalizedRecentListenPorts(candidates, listenPort, recentListenPortsLimit);
}

std::vector<std::int64_t> ForwarderConfig::historicalListenPorts() const
{
    std::vector<std::int64_t> result;
    // Compares values instead of dropping the last element, so the result does not rely on the
    // current port being last. The order stays oldest first.
    std::copy_if(recentListenPorts.begin(), recentListenPorts.end(), std::back_inserter(result),
                 [this](std::int64_t port) { return port != listenPort; });
    return result;
}

std::vector<std::int64_t> ForwarderConfig::normalizedRecentListenPorts(const std::vector<std::int64_t>& ports,
                                                                       std::int64_t currentPort,
                                                                       std::size_t limit)
{
    // The newest `limit` distinct valid ports, oldest first, the current port last: walking
    // from the newest end, the first sighting of a port is its latest one. A hand-edited file
    // may hold tens of thousands of entries, so this stays linear and stops once the list is
    // full.
    std::vector<std::int64_t> result;
    if (limit == 0) {
        return result;
    }
    std::bitset<65536> seen;
    const auto take = [&](std::int64_t port) {
        // The range test has to come first: a negative port cast to size_t is a huge index, and
        // test() throws for an index of 65536 or more.
        if (isValidListenPort(port) && !seen.test(static_cast<std::size_t>(port))) {
            seen.set(static_cast<std::size_t>(port));
            result.push_back(port);
        }
    };
    // Taken ahead of the loop so that the current port always gets a place when it is valid. For
    // [1000, 2000, 1000, 3000] with current port 2000 and limit 3, the picks are 2000, 3000, 1000,
    // and the reversal gives [1000, 3000, 2000].
    take(currentPort);
    for (auto it = ports.rbegin(); it != ports.rend() && result.size() < limit; ++it) {
        take(*it);
    }
    std::reverse(result.begin(), result.end());
    return result;
}

json ForwarderConfig::toJson() const
{
    json object;
    object["listenHost"] = listenHost;
    object["listenPort"] = listenPort;
    object["discoveryURL"] = discoveryURL.absoluteString();
    object["checkIntervalSeconds"] = checkIntervalSeconds;
    object["failureThreshold"] = failureThreshold;
    object["autoStart"] = autoStart;
    object["logRetentionDays"] = logRetentionDays;
    if (target) {
        object["target"] = target->toJson();
    }
    object["recentListenPorts"] = recentListenPorts;
    object["desktopNotifications"] = desktopNotifications;
    if (name) {
        object["name"] = *name;
    }
    // Left out when there are none, so a file of one forwarder stays as older versions wrote it.
    if (!additionalForwarders.empty()) {
        auto& entries = object["additionalForwarders"] = json::array();
        // Rejected entries are written too, each at its own position; skipping them would delete
        // them from the file at the next save.
        for (const auto& entry : additionalForwarders) {
            entries.push_back(entry.toJson());
        }
    }
    if (!language.empty()) {
        object["language"] = language;
    }
    return object;
}

// Expects a config whose listen host and port are set and whose list of additional forwarders is
// empty. The name is read first because the entries are checked against it.
void ForwarderConfig::decodeForwarders(ForwarderConfig& config, const json& object,
                                       const std::vector<std::string>& entryTexts)
{
    // A blank name is no name: the forwarder keeps the default one rather than the file
    // being moved aside for it.
    if (const auto it = object.find("name"); it != object.end() && !it->is_null()) {
        auto text = JsonFields::text(*it, "name");
        if (!UnicodeWhitespace::trimmed(text).empty()) {
            config.name = std::move(text);
        }
    }
    const auto it = object.find("additionalForwarders");
    if (it == object.end() || it->is_null()) {
        return;
    }
    if (!it->is_array()) {
        throw json::type_error::create(302, "additionalForwarders must be an array", &*it);
    }
    // Each turn adds exactly one element, usable or rejected, so index means the same entry in the
    // JSON array, in entryTexts and in config.additionalForwarders.
    for (std::size_t index = 0; index < it->size(); ++index) {
        const auto& entry = (*it)[index];
        // Without the original text the entry is serialised again, which keeps its values but not
        // its spacing.
        auto text = index < entryTexts.size() ? entryTexts[index] : entry.dump();
        try {
            config.additionalForwarders.push_back(AdditionalForwarder::fromJson(entry));
            config.validateAdditional(index);
        } catch (const std::exception& error) {
            // One bad entry costs only itself: the others and the first forwarder run.
            auto rejected = AdditionalForwarder::rejected(entry, std::move(text), describeError(error));
            // Tells which step threw. At index 2, a size of 2 means fromJson failed and nothing
            // was added, so the rejected entry is appended; a size of 3 means validateAdditional
            // failed, so the entry just added is replaced.
            if (config.additionalForwarders.size() > index) {
                config.additionalForwarders[index] = std::move(rejected);
            } else {
                config.additionalForwarders.push_back(std::move(rejected));
            }
        }
    }
}

// The listen host, listen port and discovery URL throw when missing or ill-typed. The settings
// read through required() must be present, but a value of the wrong type falls back to the default
// with a warning.
ForwarderConfig ForwarderConfig::fromJson(const json& object,
                                          const std::vector<std::string>& additionalEntryTexts,
                                          std::vector<std::string>* warnings)
{
    auto listenHost = JsonFields::text(JsonFields::required(object, "listenHost"), "listenHost");
    auto listenPort = JsonFields::integer(JsonFields::required(object, "listenPort"), "listenPort");
    auto urlText = JsonFields::text(JsonFields::required(object, "discoveryURL"), "discoveryURL");
    auto url = Url::parse(urlText);
    if (!url) {
        throw json::other_error::create(501, "discoveryURL is not a valid URL: " + urlText, &object);
    }
    // Where forwarding listens and asks must be right or the file is set aside; a slip in a
    // setting with a default costs only that setting.
    const auto setting = [&](const char* key, std::int64_t fallback) {
        return JsonFields::integerOr(JsonFields::required(object, key), key, fallback, warnings);
    };
    auto interval = setting("checkIntervalSeconds", defaultCheckIntervalSeconds);
    auto threshold = setting("failureThreshold", defaultFailureThreshold);
    auto autoStart = JsonFields::booleanOr(JsonFields::required(object, "autoStart"), "autoStart",
                                           defaultAutoStart, warnings);
    auto retention = setting("logRetentionDays", defaultLogRetentionDays);

    std::optional<TargetEndpoint> target;
    if (const auto it = object.find("target"); it != object.end() && !it->is_null()) {
        // The target is only a cached value, so a malformed one is dropped with a warning and the
        // load goes on.
        try {
            target = TargetEndpoint::fromJson(*it);
        } catch (const json::exception&) {
            JsonFields::warn(warnings, "target", *it, "a target with host and port", "no cached target");
        }
    }
    std::vector<std::int64_t> recent;
    if (const auto it = object.find("recentListenPorts"); it != object.end() && !it->is_null()) {
        if (!it->is_array()) {
            JsonFields::warn(warnings, "recentListenPorts", *it, "a list of ports", "an empty list");
        } else {
            for (const auto& entry : *it) {
                // The try sits inside the loop so that one bad item costs only itself: [8080, "x",
                // 9090] keeps both numbers.
                try {
                    recent.push_back(JsonFields::integer(entry, "recentListenPorts"));
                } catch (const json::exception&) {
                    JsonFields::warn(warnings, "recentListenPorts", entry, "a port", "the list without it");
                }
            }
        }
    }
    // The public constructor would throw on a listen port out of range; here such a port gets
    // through and is caught by validated(). Normalising drops recent ports that are out of range.
    ForwarderConfig config(Unchecked{}, std::move(listenHost), listenPort, std::move(*url), interval,
                           threshold, autoStart, retention, std::move(target),
                           normalizedRecentListenPorts(recent, listenPort, recentListenPortsLimit));
    // Added after the first release: older files have no such key.
    if (const auto it = object.find("desktopNotifications"); it != object.end() && !it->is_null()) {
        config.desktopNotifications =
            JsonFields::booleanOr(*it, "desktopNotifications", defaultDesktopNotifications, warnings);
    }
    // Has to follow the construction of config, since checking an entry reads the first
    // forwarder's address from it.
    decodeForwarders(config, object, additionalEntryTexts);
    // A language setting no build understands must not cost the user the whole file.
    if (const auto it = object.find("language"); it != object.end() && it->is_string()) {
        config.language = it->get<std::string>();
    }
    return config;
}

} // namespace BrevantCore
