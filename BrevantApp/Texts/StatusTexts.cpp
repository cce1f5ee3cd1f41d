/*
 * Turns a service snapshot, with its error, counts, times and probe results, into the sentences
 * shown to the user. The functions keep no state and build on one another: trayToolTip takes its
 * unreachable line from unreachableText, which puts a title before unreachableDetail, which words
 * the failure through probeFailureText. Several return an empty string when there is nothing to
 * say, and trayToolTip relies on that to leave a line out. The current time is passed in by the
 * caller where it matters.
 */
#include "BrevantApp/Texts/StatusTexts.h"

#include "BrevantApp/Texts/DisplayTexts.h"
#include "BrevantApp/Texts/ErrorExplanations.h"
#include "BrevantApp/Texts/StatusPresentation.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <climits>

namespace BrevantApp {

using BrevantCore::SocatRuntimeStatus;

QString StatusTexts::runtimeText(const SocatRuntimeStatus& status)
{
    const QString pid = QString::number(status.pid());
    switch (status.kind()) {
    case SocatRuntimeStatus::Case::trackedSocat:
        // The words alone are a text: the window replaces them with its own (runtimeDisplayText).
        return QStringLiteral("%1 [PID=%2]").arg(tr("App 启动的 socat"), pid);
    case SocatRuntimeStatus::Case::externalSocat:
        return QStringLiteral("%1 [PID=%2]").arg(tr("检测到已有 socat"), pid);
    case SocatRuntimeStatus::Case::occupiedByUnknownProcess:
        // With pid 0 there is no process to point at, so neither a name nor a number is printed.
        if (status.pid() == 0) {
            return tr("端口被未知进程占用");
        }
        // One arg call fills both places; two chained calls would also replace a %2 that happens
        // to be part of the process name.
        return tr("端口被 %1 占用 [PID=%2]").arg(QString::fromStdString(status.name()), pid);
    case SocatRuntimeStatus::Case::notListening:
        break;
    }
    return tr("未监听");
}

namespace {

QDateTime localTime(std::chrono::system_clock::time_point time)
{
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(milliseconds.count(), Qt::LocalTime);
}

} // namespace

QString StatusTexts::lookupTimeText(const std::optional<std::chrono::system_clock::time_point>& time,
                                    std::chrono::system_clock::time_point now)
{
    if (!time) {
        return tr("本次运行尚未成功获取");
    }
    const QDateTime then = localTime(*time);
    // Compares calendar days in local time, not elapsed time: at 00:05 a lookup made at 23:58 is
    // seven minutes old and still gets its full date.
    if (then.date() == localTime(now).date()) {
        return checkTimeText(*time);
    }
    return then.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString StatusTexts::fallbackText(const BrevantCore::ServiceSnapshot& snapshot,
                                  std::chrono::system_clock::time_point now)
{
    // Both are needed: the sentence names the target in use, so the fallback flag alone gives no
    // text.
    if (!snapshot.lookupFallback || !snapshot.currentTarget) {
        return {};
    }
    return tr("动态地址接口不可用，正在使用缓存目标 %1（上次成功获取：%2）")
        .arg(DisplayTexts::targetText(snapshot.currentTarget),
             lookupTimeText(snapshot.lastSuccessfulLookupAt, now));
}

QString StatusTexts::errorExplanation(const BrevantCore::ServiceSnapshot& snapshot)
{
    if (!snapshot.lastError) {
        return {};
    }
    return ErrorExplanations::explain(snapshot.lastErrorKind, QString::fromStdString(*snapshot.lastError));
}

QString StatusTexts::connectionsText(const BrevantCore::ServiceSnapshot& snapshot)
{
    if (!snapshot.connections) {
        // Without a count, the listener decides the wording: a running socat has connections
        // nobody counted, while without one there can be none.
        return snapshot.socatRuntimeStatus.isSocat() ? tr("未检测") : tr("无连接");
    }
    // From here on the count is at least 1. It is capped before the cast because %n takes an int:
    // 3000000000 would be shown as 2147483647.
    if (*snapshot.connections <= 0) {
        return tr("无连接");
    }
    // One text with its count, so each language puts the number and the plural its way.
    return tr("%n 个连接", nullptr, int(std::min<std::int64_t>(*snapshot.connections, INT_MAX)));
}

// Differs from errorExplanation only without an error: a row on the page needs a visible word,
// where the other returns an empty string.
QString StatusTexts::lastErrorDisplayText(const BrevantCore::ServiceSnapshot& snapshot)
{
    if (!snapshot.lastError) {
        return tr("无");
    }
    return ErrorExplanations::explain(snapshot.lastErrorKind, QString::fromStdString(*snapshot.lastError));
}

QString StatusTexts::probeFailureText(const BrevantCore::ConnectProbeResult& failure)
{
    using Outcome = BrevantCore::ConnectProbeResult::Outcome;
    switch (failure.outcome) {
    case Outcome::refused:
        // These lookups name the context StatusTexts themselves, while tr uses
        // BrevantApp::StatusTexts, so a translation has to be filed under the context its call
        // uses.
        return QCoreApplication::translate("StatusTexts", "连接被拒绝");
    case Outcome::timedOut:
        return QCoreApplication::translate("StatusTexts", "连接超时，目标没有应答");
    case Outcome::unreachable:
        return QCoreApplication::translate("StatusTexts", "网络或主机不可达");
    case Outcome::nameNotResolved:
        return QCoreApplication::translate("StatusTexts", "无法解析主机名");
    // These outcomes have no wording of their own and fall through to the detail text carried by
    // the result.
    case Outcome::connected:
    case Outcome::failed:
    case Outcome::cancelled:
        break;
    }
    return QString::fromStdString(failure.detail);
}

QString StatusTexts::unreachableTitle()
{
    return QCoreApplication::translate("StatusTexts", "目标不可达");
}

QString StatusTexts::unreachableDetail(const BrevantCore::ServiceSnapshot& snapshot)
{
    const auto& reachability = snapshot.targetReachability;
    // A reachability not yet known counts as no complaint, just like a reachable target; only a
    // definite failure while running gives a text.
    if (snapshot.status != BrevantCore::ServiceStatus::running || !reachability || reachability->reachable) {
        return {};
    }
    // Names the target stored with the reachability result rather than the snapshot's current one,
    // so address and failure belong together.
    const QString target = DisplayTexts::targetText(reachability->target);
    if (!reachability->lastFailure) {
        return QCoreApplication::translate("StatusTexts", "%1 无法连接").arg(target);
    }
    return QCoreApplication::translate("StatusTexts", "%1 无法连接（%2）")
        .arg(target, probeFailureText(*reachability->lastFailure));
}

QString StatusTexts::unreachableText(const BrevantCore::ServiceSnapshot& snapshot)
{
    const QString detail = unreachableDetail(snapshot);
    return detail.isEmpty() ? detail
                            : QCoreApplication::translate("StatusTexts", "目标不可达：%1").arg(detail);
}

// Lines are added in a fixed order: title, route, connections, cause. The unreachable text needs
// running twice, in shownStatus here and in snapshot.status inside unreachableDetail, so an
// interim status such as stopping hides it even while the snapshot still says running.
QString StatusTexts::trayToolTip(BrevantCore::ServiceStatus shownStatus,
                                 const BrevantCore::ServiceSnapshot& snapshot)
{
    // The forwarder runs, but nothing reaches the disk: said as plainly as a failure.
    const QString unreachable =
        shownStatus == BrevantCore::ServiceStatus::running ? unreachableText(snapshot) : QString();
    QString text =
        tr("Quorel：%1")
            .arg(unreachable.isEmpty() ? StatusPresentation::menuTitle(shownStatus) : unreachableTitle()) +
        QLatin1Char('\n');
    // Stopped, a route line would read as if it still forwarded.
    if (shownStatus == BrevantCore::ServiceStatus::stopped) {
        text += tr("未在转发（本地监听 %1）").arg(DisplayTexts::listenAddressText(snapshot.config));
    } else {
        text += DisplayTexts::listenAddressText(snapshot.config) + QStringLiteral(" -> ") +
                DisplayTexts::targetText(snapshot.currentTarget);
    }
    if (snapshot.connections) {
        text += QLatin1Char('\n') + tr("活动连接：%1").arg(connectionsText(snapshot));
    }
    QString cause;
    // At most one cause is shown, the gravest first: the error of a failed service, then an
    // unreachable target, then the use of a cached one.
    if (shownStatus == BrevantCore::ServiceStatus::failed && snapshot.lastError) {
        cause = tr("原因：%1").arg(errorExplanation(snapshot));
    } else if (!unreachable.isEmpty()) {
        cause = unreachable;
    } else if (snapshot.lookupFallback && snapshot.currentTarget) {
        cause = tr("动态地址接口不可用，正在使用缓存目标");
    }
    if (!cause.isEmpty()) {
        // One line: a description of the platform's may run long or span lines.
        cause = cause.simplified();
        // Measured after simplified, so line breaks and repeated spaces do not use up the limit. A
        // cause of 75 characters keeps its first 59 and gets the ellipsis, which makes exactly 60.
        if (cause.size() > toolTipCauseLength) {
            cause = cause.left(toolTipCauseLength - 1) + QStringLiteral("…");
        }
        text += QLatin1Char('\n') + cause;
    }
    return text;
}

// Drops the date, so times from different days look alike; lookupTimeText compares the days before
// it calls this.
QString StatusTexts::checkTimeText(std::chrono::system_clock::time_point time)
{
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(milliseconds.count(), Qt::LocalTime);
    // The medium time style of zh_CN: 24-hour clock with seconds.
    return QLocale(QLocale::Chinese, QLocale::China).toString(local.time(), QStringLiteral("HH:mm:ss"));
}

} // namespace BrevantApp
