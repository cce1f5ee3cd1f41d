#pragma once

#include "BrevantCore/Service/ServiceSnapshot.h"

#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <optional>

namespace BrevantApp {

// The service status as `quorel status` reports it: one JSON object with the keys status,
// listen, target, pid, connections, lastError and lastCheck (null where a value is not
// known), built by the running instance from its snapshot, and the plain lines the
// command prints from that object.
class StatusReport {
public:
    static QJsonObject fromSnapshot(const BrevantCore::ServiceSnapshot& snapshot);

    // "Status: running", "Listen: 127.0.0.1:18082", ... one line each, for people.
    static QString plainText(const QJsonObject& report);

    // Whether the report is of a service in the failed state.
    static bool isFailed(const QJsonObject& report);

    // "host:port", an IPv6 host in brackets.
    static QString endpointText(const std::string& host, std::int64_t port);
};

} // namespace BrevantApp
