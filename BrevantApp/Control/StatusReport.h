#pragma once

#include "BrevantCore/Service/ServiceSnapshot.h"

#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace BrevantApp {

// The service status as `quorel status` reports it: one JSON object with the keys status,
// listen, target, targetReachable, targetError, pid, connections, lastError and lastCheck
// (null where a value is not known), built by the running instance from its snapshot, and the plain lines
// the command prints from that object. pid is a forwarder's only; targetReachable is false
// once the target of a listening forwarder has failed failureThreshold probes in a row, true
// while it answers (or has failed fewer), null while nothing was probed.
class StatusReport {
public:
    static QJsonObject fromSnapshot(const BrevantCore::ServiceSnapshot& snapshot);
    // The first forwarder's report as fromSnapshot gives it, with "forwarders": one object
    // per forwarder (the first included, in the configuration's order) holding "name" and
    // the same keys. An additional forwarder that is not used has the status "invalid" and
    // its error; `others` are the running additional forwarders by name. Without additional
    // forwarders the report is fromSnapshot's alone, as it was before there were several.
    static QJsonObject
    fromForwarders(const BrevantCore::ServiceSnapshot& first,
                   const std::vector<std::pair<std::string, BrevantCore::ServiceSnapshot>>& others);

    // "Status: running", "Listen: 127.0.0.1:18082", ... one line each, for people.
    static QString plainText(const QJsonObject& report);

    // Whether the report is of a service that does not forward: failed, or its target
    // unreachable; with "forwarders", whether any of them is.
    static bool isFailed(const QJsonObject& report);

    // "host:port", an IPv6 host in brackets.
    static QString endpointText(const std::string& host, std::int64_t port);

private:
    // The lines of one forwarder's report.
    static QString plainLines(const QJsonObject& report);
};

} // namespace BrevantApp
