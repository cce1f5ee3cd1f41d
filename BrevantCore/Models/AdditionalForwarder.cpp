/*
 * Converts one additional forwarder between its JSON object and the struct. Reading stops with an
 * exception at the first bad member; ForwarderConfig catches it and stores a rejected entry in its
 * place. Writing a rejected entry gives back the JSON it was read from, so an unusable entry
 * survives a load followed by a save.
 */
#include "BrevantCore/Models/AdditionalForwarder.h"

#include "BrevantCore/Models/ForwarderConfig.h"
#include "BrevantCore/Models/JsonFields.h"

#include <nlohmann/json.hpp>

namespace BrevantCore {

using nlohmann::json;

AdditionalForwarder::AdditionalForwarder() : discoveryURL(ForwarderConfig::defaultDiscoveryURL()) {}

json AdditionalForwarder::toJson() const
{
    if (rejection) {
        // The text came out of a file that parsed, so it parses again.
        return json::parse(rejection->text, nullptr, false);
    }
    json object;
    object["name"] = name;
    object["listenHost"] = listenHost;
    object["listenPort"] = listenPort;
    object["discoveryURL"] = discoveryURL.absoluteString();
    object["autoStart"] = autoStart;
    // An absent target leaves the key out instead of writing null; fromJson reads both as no
    // target.
    if (target) {
        object["target"] = target->toJson();
    }
    object["recentListenPorts"] = recentListenPorts;
    return object;
}

AdditionalForwarder AdditionalForwarder::fromJson(const json& entry)
{
    AdditionalForwarder result;
    result.name = JsonFields::text(JsonFields::required(entry, "name"), "name");
    result.listenHost = JsonFields::text(JsonFields::required(entry, "listenHost"), "listenHost");
    result.listenPort = JsonFields::integer(JsonFields::required(entry, "listenPort"), "listenPort");
    const auto urlText = JsonFields::text(JsonFields::required(entry, "discoveryURL"), "discoveryURL");
    auto url = Url::parse(urlText);
    // Raised as a JSON error, like a missing or ill-typed member, so a caller handles all of them
    // the same way.
    if (!url) {
        throw json::other_error::create(501, "discoveryURL is not a valid URL: " + urlText, &entry);
    }
    result.discoveryURL = std::move(*url);
    if (const auto it = entry.find("autoStart"); it != entry.end() && !it->is_null()) {
        result.autoStart = JsonFields::boolean(*it, "autoStart");
    }
    if (const auto it = entry.find("target"); it != entry.end() && !it->is_null()) {
        result.target = TargetEndpoint::fromJson(*it);
    }
    std::vector<std::int64_t> recent;
    if (const auto it = entry.find("recentListenPorts"); it != entry.end() && !it->is_null()) {
        if (!it->is_array()) {
            throw json::type_error::create(302, "recentListenPorts must be an array", &*it);
        }
        for (const auto& port : *it) {
            recent.push_back(JsonFields::integer(port, "recentListenPorts"));
        }
    }
    // Puts the entry's own port last and drops repeats: [8080, 9090, 8080] with listen port 7070
    // becomes [9090, 8080, 7070] if the limit allows three. Ports out of range vanish here without
    // an error.
    result.recentListenPorts = ForwarderConfig::normalizedRecentListenPorts(
        recent, result.listenPort, ForwarderConfig::recentListenPortsLimit);
    return result;
}

AdditionalForwarder AdditionalForwarder::rejected(const json& entry, std::string text, std::string error)
{
    AdditionalForwarder result;
    if (entry.is_object()) {
        if (const auto it = entry.find("name"); it != entry.end() && it->is_string()) {
            result.name = it->get<std::string>();
        }
    }
    // The listen fields keep their defaults, so code that compares addresses has to skip rejected
    // entries.
    result.rejection = Rejection{std::move(text), std::move(error)};
    return result;
}

} // namespace BrevantCore
