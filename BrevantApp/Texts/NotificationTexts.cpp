/*
 * Builds the summary, body and flags of desktop notifications from a service snapshot or a pair of
 * targets. It only composes values; deciding when to notify and showing the result are left to the
 * caller. Addresses come from DisplayTexts, error wording from ErrorExplanations through
 * causeLines, and the kind set here decides which earlier bubble a new one replaces.
 */
#include "BrevantApp/Texts/NotificationTexts.h"

#include "BrevantApp/Texts/DisplayTexts.h"
#include "BrevantApp/Texts/ErrorExplanations.h"
#include "BrevantApp/Texts/StatusTexts.h"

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

} // namespace

// The cause in words, then the exact description when the words are not the description.
QString NotificationTexts::causeLines(const std::optional<BrevantCore::ServiceErrorKind>& kind,
                                      const std::string& description)
{
    const QString exact = QString::fromStdString(description);
    const QString explained = ErrorExplanations::explain(kind, exact);
    // Without a kind, explain has already returned the description, so a second line would only
    // repeat it. The two-argument arg fills both places in one pass; chained calls would also
    // replace a "%1" or "%2" that happened to occur inside the error text.
    return kind ? tr("原因：%1\n%2").arg(explained, exact) : tr("原因：%1").arg(explained);
}

DesktopNotification NotificationTexts::forwardingFailed(const ServiceSnapshot& snapshot)
{
    // A snapshot without an error still gives a body, with nothing after the cause label.
    const QString cause = causeLines(snapshot.lastErrorKind, snapshot.lastError.value_or(std::string()));
    // The closing flags are urgent and offersRetry. This is the only notification here that offers
    // a retry; the others leave that flag at its default of false.
    return {NotificationKind::forwarding, tr("转发失败"), tr("%1\n转发：%2").arg(cause, routeText(snapshot)),
            true, true};
}

DesktopNotification NotificationTexts::forwardingRestored(const ServiceSnapshot& snapshot)
{
    return {NotificationKind::forwarding, tr("转发已恢复"), tr("%1 正在转发。").arg(routeText(snapshot)),
            false};
}

DesktopNotification NotificationTexts::targetChanged(const TargetEndpoint& oldTarget,
                                                     const TargetEndpoint& newTarget)
{
    return {NotificationKind::target, tr("iSCSI 目标已变更"),
            tr("%1 -> %2\n转发已改用新目标，已打开的 iSCSI 会话已断开，需要重新连接。")
                .arg(DisplayTexts::targetText(oldTarget), DisplayTexts::targetText(newTarget)),
            false};
}

DesktopNotification NotificationTexts::targetFlapping(const ServiceSnapshot& snapshot)
{
    QStringList targets;
    for (const auto& target : snapshot.flappingTargets) {
        targets.append(DisplayTexts::targetText(target));
    }
    return {NotificationKind::target, tr("iSCSI 目标反复变化"),
            tr("动态地址接口在 %1 之间来回切换。\n转发保持使用 %2，等它稳定后再切换。")
                .arg(targets.join(tr("、", "between the targets of a list")),
                     DisplayTexts::targetText(snapshot.currentTarget)),
            false};
}

DesktopNotification NotificationTexts::targetUnreachable(const ServiceSnapshot& snapshot)
{
    const QString listen = DisplayTexts::listenAddressText(snapshot.config);
    const auto& reachability = snapshot.targetReachability;
    const QString text = StatusTexts::unreachableText(snapshot);
    // The failure detail gets its own line only when a reachability result exists and carries a
    // failure. The listen address is therefore %3 in the first form and %2 in the second, and
    // translations must keep that numbering.
    const QString body =
        reachability && reachability->lastFailure
            ? tr("%1\n%2\n本机监听 %3 仍在，目标恢复后会自动继续转发。")
                  .arg(text, QString::fromStdString(reachability->lastFailure->detail), listen)
            : tr("%1\n本机监听 %2 仍在，目标恢复后会自动继续转发。").arg(text, listen);
    // Urgent but without a retry, in line with the body, which says forwarding continues by itself
    // once the target is back.
    return {NotificationKind::reachability, tr("目标不可达"), body, true};
}

DesktopNotification NotificationTexts::targetReachableAgain(const ServiceSnapshot& snapshot)
{
    // Prefers the target the reachability result belongs to, as it may differ from the current
    // one; the current target serves only when there is no result.
    const auto target = snapshot.targetReachability ? std::optional(snapshot.targetReachability->target)
                                                    : snapshot.currentTarget;
    return {NotificationKind::reachability, tr("目标已恢复"),
            tr("%1 可以连接，%2 正在转发。").arg(DisplayTexts::targetText(target), routeText(snapshot)),
            false};
}

DesktopNotification NotificationTexts::discoveryUnavailable(const ServiceSnapshot& snapshot,
                                                            std::chrono::system_clock::time_point now)
{
    QString body = tr("正在使用缓存目标 %1，目标可能已变更。\n上次成功获取：%2")
                       .arg(DisplayTexts::targetText(snapshot.currentTarget),
                            StatusTexts::lookupTimeText(snapshot.lastSuccessfulLookupAt, now));
    // The cause is appended only when the snapshot records a fallback; otherwise the body ends
    // with the time of the last successful lookup.
    if (snapshot.lookupFallback) {
        body += QLatin1Char('\n') +
                causeLines(snapshot.lookupFallback->failureKind, snapshot.lookupFallback->failure);
    }
    return {NotificationKind::discovery, tr("动态地址接口不可用"), body, false};
}

} // namespace BrevantApp
