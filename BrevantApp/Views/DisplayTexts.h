#pragma once

#include "BrevantCore/Models/ForwarderConfig.h"
#include "BrevantCore/Models/TargetEndpoint.h"

#include <QString>
#include <optional>

namespace BrevantApp {

// Texts composed from the model's values that several views show the same way.
class DisplayTexts {
public:
    // "127.0.0.1:3260": the held configuration's host and port, the port without grouping.
    static QString listenAddressText(const BrevantCore::ForwarderConfig& config);
    // The runtime text with the forwarder named as a forwarding process rather than socat.
    static QString runtimeDisplayText(const QString& socatRuntimeText);
    // "10.0.0.5:3260", or "尚未解析" while no target has been resolved.
    static QString targetText(const std::optional<BrevantCore::TargetEndpoint>& target);
};

} // namespace BrevantApp
