#pragma once

#include "BrevantCore/Models/ForwarderConfig.h"
#include "BrevantCore/Models/TargetEndpoint.h"

#include <QCoreApplication>
#include <QString>
#include <optional>

namespace BrevantApp {

// Texts composed from the model's values that several views show the same way.
class DisplayTexts {
    Q_DECLARE_TR_FUNCTIONS(BrevantApp::DisplayTexts)

public:
    // "127.0.0.1:3260": the held configuration's host and port, the port without grouping.
    static QString listenAddressText(const BrevantCore::ForwarderConfig& config);
    // The runtime text with the forwarder named as a forwarding process rather than socat.
    static QString runtimeDisplayText(const QString& socatRuntimeText);
    // "10.0.0.5:3260", or "尚未解析" while no target has been resolved.
    static QString targetText(const std::optional<BrevantCore::TargetEndpoint>& target);
    // The initiator's discovery command for the listen address, ready to paste into a
    // terminal ("iscsiadm -m discovery -t sendtargets -p 127.0.0.1:18082"); an IPv6 host goes
    // in brackets, as the initiator reads it.
    static QString initiatorCommand(const BrevantCore::ForwarderConfig& config);
    // Whether the discovery URL is still the shipped example, which can never answer.
    static bool hasPlaceholderDiscoveryURL(const BrevantCore::ForwarderConfig& config);
};

} // namespace BrevantApp
