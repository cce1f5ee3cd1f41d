#pragma once

#include "BrevantApp/Texts/DesktopNotification.h"
#include "BrevantCore/Models/TargetEndpoint.h"
#include "BrevantCore/Service/ServiceSnapshot.h"

#include <QCoreApplication>
#include <chrono>

namespace BrevantApp {

// The texts of the desktop notifications, in the window's language.
class NotificationTexts {
    Q_DECLARE_TR_FUNCTIONS(BrevantApp::NotificationTexts)

public:
    // "转发失败", with the explained cause, the exact description and the route.
    static DesktopNotification forwardingFailed(const BrevantCore::ServiceSnapshot& snapshot);
    // "转发已恢复", with the route that works again.
    static DesktopNotification forwardingRestored(const BrevantCore::ServiceSnapshot& snapshot);
    // "iSCSI 目标已变更": old → new, and that the open sessions were ended.
    static DesktopNotification targetChanged(const BrevantCore::TargetEndpoint& oldTarget,
                                             const BrevantCore::TargetEndpoint& newTarget);
    // "iSCSI 目标反复变化": the targets the discovery server swings between, and the one the
    // forwarder stays on until the server settles.
    static DesktopNotification targetFlapping(const BrevantCore::ServiceSnapshot& snapshot);
    // "目标不可达": the target, why it does not answer, and that the forwarder keeps listening.
    static DesktopNotification targetUnreachable(const BrevantCore::ServiceSnapshot& snapshot);
    // "目标已恢复": the target answers again.
    static DesktopNotification targetReachableAgain(const BrevantCore::ServiceSnapshot& snapshot);
    // "动态地址接口不可用": the cached target in use, since when, and why.
    static DesktopNotification discoveryUnavailable(const BrevantCore::ServiceSnapshot& snapshot,
                                                    std::chrono::system_clock::time_point now);

private:
    static QString causeLines(const std::optional<BrevantCore::ServiceErrorKind>& kind,
                              const std::string& description);
};

} // namespace BrevantApp
