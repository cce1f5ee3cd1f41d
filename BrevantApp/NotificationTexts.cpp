/*
 * Builds the wording of desktop notifications from service snapshots and target endpoints. The
 * functions keep no state: NotificationPolicy decides when each text is due, and the kind set here
 * decides which bubble the notifier replaces. Failure and recovery share one kind, as do a changed
 * and a flapping target, so the later one takes the earlier one's place.
 */
#include "BrevantApp/NotificationTexts.h"

#include "BrevantApp/ErrorExplanations.h"
#include "BrevantApp/StatusTexts.h"
#include "BrevantApp/Views/DisplayTexts.h"

#include <QStringList>

namespace BrevantApp {

using BrevantCore::ServiceSnapshot;
using BrevantCore::TargetEndpoint;

namespace {

QString routeText(const ServiceSnapshot& snapshot)
{
    return DisplayTexts::listenAddressText(snapshot.config) + QStringLiteral(" -> ") +
           DisplayTexts::targetText(snapshot.currentTarget);
}

// The cause in words, then the exact description when the words are not the description.
QString causeLines(const std::optional<BrevantCore::ServiceErrorKind>& kind, const std::string& description)
{
    // The result has no trailing newline, so callers put their own "\n" before whatever follows.
    // Without a kind the second line is left out.
    const QString exact = QString::fromStdString(description);
    QString text = QStringLiteral("原因：") + ErrorExplanations::explain(kind, exact);
    if (kind) {
        text += QLatin1Char('\n') + exact;
    }
    return text;
}

} // namespace

DesktopNotification NotificationTexts::forwardingFailed(const ServiceSnapshot& snapshot)
{
    // A missing lastError becomes an empty description, so the cause line is still written.
    QString body = causeLines(snapshot.lastErrorKind, snapshot.lastError.value_or(std::string()));
    body += QStringLiteral("\n转发：") + routeText(snapshot);
    return {NotificationKind::forwarding, QStringLiteral("转发失败"), body, true, true};
}

DesktopNotification NotificationTexts::forwardingRestored(const ServiceSnapshot& snapshot)
{
    // Same kind as the failure, so this text replaces the failure bubble instead of appearing
    // beside it.
    return {NotificationKind::forwarding, QStringLiteral("转发已恢复"),
            routeText(snapshot) + QStringLiteral(" 正在转发。"), false};
}

DesktopNotification NotificationTexts::targetChanged(const TargetEndpoint& oldTarget,
                                                     const TargetEndpoint& newTarget)
{
    // The policy raises this only when the forwarder was listening at the previous snapshot, which
    // is what the sentence about dropped sessions relies on.
    return {NotificationKind::target, QStringLiteral("iSCSI 目标已变更"),
            DisplayTexts::targetText(oldTarget) + QStringLiteral(" -> ") +
                DisplayTexts::targetText(newTarget) +
                QStringLiteral("\n转发已改用新目标，已打开的 iSCSI 会话已断开，需要重新连接。"),
            false};
}

DesktopNotification NotificationTexts::targetFlapping(const ServiceSnapshot& snapshot)
{
    // Targets keep the snapshot's order: two of them, A and B, read as "A、B".
    QStringList targets;
    for (const auto& target : snapshot.flappingTargets) {
        targets.append(DisplayTexts::targetText(target));
    }
    return {NotificationKind::target, QStringLiteral("iSCSI 目标反复变化"),
            QStringLiteral("动态地址接口在 ") + targets.join(QStringLiteral("、")) +
                QStringLiteral(" 之间来回切换。\n转发保持使用 ") +
                DisplayTexts::targetText(snapshot.currentTarget) + QStringLiteral("，等它稳定后再切换。"),
            false};
}

DesktopNotification NotificationTexts::discoveryUnavailable(const ServiceSnapshot& snapshot,
                                                            std::chrono::system_clock::time_point now)
{
    // The caller supplies now, so the clock is not read here.
    QString body = QStringLiteral("正在使用缓存目标 ") + DisplayTexts::targetText(snapshot.currentTarget) +
                   QStringLiteral("，目标可能已变更。\n上次成功获取：") +
                   StatusTexts::lookupTimeText(snapshot.lastSuccessfulLookupAt, now);
    // The policy calls this only with a fallback present; the test keeps the cause optional for
    // other callers.
    if (snapshot.lookupFallback) {
        body += QLatin1Char('\n') +
                causeLines(snapshot.lookupFallback->failureKind, snapshot.lookupFallback->failure);
    }
    return {NotificationKind::discovery, QStringLiteral("动态地址接口不可用"), body, false};
}

} // namespace BrevantApp
