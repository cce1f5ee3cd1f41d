#pragma once

#include "BrevantCore/Models/TargetEndpoint.h"
#include "BrevantCore/Models/Url.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace BrevantCore {

// One forwarder beyond the first, as an entry of the config file's "additionalForwarders":
// its own listen address, discovery URL, auto start, stored target and recent ports. The
// pace, the threshold and the log retention are the whole file's.
//
// An entry Quorel cannot use (not an object, a key missing or ill-typed, a bad port, a name
// or listen address another forwarder has) is not dropped: it keeps its text exactly as the
// file held it and the reason, is never started, and is written back unchanged.
struct AdditionalForwarder {
    struct Rejection {
        // The entry's JSON text as it stood in the file, byte for byte.
        std::string text;
        // Why it is not used: a validation error's description or the JSON reader's message.
        std::string error;

        bool operator==(const Rejection& other) const = default;
    };

    std::string name;
    std::string listenHost;
    std::int64_t listenPort = 0;
    Url discoveryURL;
    bool autoStart = false;
    std::optional<TargetEndpoint> target;
    std::vector<std::int64_t> recentListenPorts;
    // Present for an entry that is not used; of the fields above only `name` then holds
    // anything (the entry's name when it could be read, for showing which one it is).
    std::optional<Rejection> rejection;

    AdditionalForwarder();

    bool isUsable() const { return !rejection; }

    bool operator==(const AdditionalForwarder& other) const = default;

    // The entry's object; for a rejected entry its kept text read as JSON.
    nlohmann::json toJson() const;
    // Reads one entry. Raises nlohmann::json errors for a missing or ill-typed member
    // ("target", "recentListenPorts" and "autoStart" may be missing or null); the recent
    // list is normalised like the first forwarder's. Names and ports are not checked here.
    static AdditionalForwarder fromJson(const nlohmann::json& entry);
    // A rejected entry holding `text`, with the name read from it when it has one.
    static AdditionalForwarder rejected(const nlohmann::json& entry, std::string text, std::string error);
};

} // namespace BrevantCore
