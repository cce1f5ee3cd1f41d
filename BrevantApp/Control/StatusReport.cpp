/*
 * Turns service snapshots into a JSON report, and such a report into terminal text and a
 * failed-or-not verdict. fromForwarders builds on fromSnapshot and adds an array when additional
 * forwarders are configured; plainText and isFailed read only the JSON, so they also work on a
 * report that arrived from another process. The two halves share nothing but key names and the use
 * of null for a value not known, so a key renamed on one side must be renamed on the other.
 */
#include "BrevantApp/Control/StatusReport.h"

#include "BrevantCore/Models/ServiceStatus.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>
#include <QStringList>
#include <algorithm>
#include <chrono>

namespace BrevantApp {

namespace {

QJsonValue optionalText(const std::optional<std::string>& text)
{
    return text ? QJsonValue(QString::fromStdString(*text)) : QJsonValue(QJsonValue::Null);
}

// A value as a plain line shows it: text as it is, a number in decimal, null as `absent`.
QString shown(const QJsonValue& value, const QString& absent)
{
    if (value.isString()) {
        // An error text may quote what a server sent: it must not add lines of its own or
        // send escapes to the terminal.
        QString text = value.toString();
        // Replaces one for one, so a line feed, tab or ESC each becomes a question mark and "a\nb"
        // prints as "a?b". Only the printed text changes; the JSON keeps the original.
        for (QChar& c : text) {
            if (c.category() == QChar::Other_Control) {
                c = QLatin1Char('?');
            }
        }
        return text;
    }
    // toInteger keeps large values in plain digits, where formatting a double would turn 1234567
    // into "1.23457e+06".
    if (value.isDouble()) {
        return QString::number(value.toInteger());
    }
    // Reached for null, but also for a missing key, a bool, an array or an object.
    return absent;
}

// "yes", "no (Connection refused)", or "unknown" while nothing was probed.
QString reachableText(const QJsonObject& report)
{
    const QJsonValue reachable = report.value(QStringLiteral("targetReachable"));
    // Has to come before toBool(), which gives false for null or a missing key and would turn
    // "unknown" into "no".
    if (!reachable.isBool()) {
        return QStringLiteral("unknown");
    }
    if (reachable.toBool()) {
        return QStringLiteral("yes");
    }
    // The empty fallback makes a null cause come out as a bare "no" without parentheses.
    const QString cause = shown(report.value(QStringLiteral("targetError")), QString());
    return cause.isEmpty() ? QStringLiteral("no") : QStringLiteral("no (") + cause + QLatin1Char(')');
}

} // namespace

QString StatusReport::endpointText(const std::string& host, std::int64_t port)
{
    const QString shownHost = QString::fromStdString(host);
    return (shownHost.contains(QLatin1Char(':')) ? QLatin1Char('[') + shownHost + QLatin1Char(']')
                                                 : shownHost) +
           QLatin1Char(':') + QString::number(port);
}

// Inserts every key even when its value is null, because fromForwarders takes the key set for idle
// forwarders from this result.
QJsonObject StatusReport::fromSnapshot(const BrevantCore::ServiceSnapshot& snapshot)
{
    QJsonObject report;
    report.insert(QStringLiteral("status"),
                  QString::fromStdString(BrevantCore::serviceStatusName(snapshot.status)));
    report.insert(QStringLiteral("listen"),
                  endpointText(snapshot.config.listenHost, snapshot.config.listenPort));
    report.insert(QStringLiteral("target"), snapshot.currentTarget
                                                ? QJsonValue(endpointText(snapshot.currentTarget->host(),
                                                                          snapshot.currentTarget->port()))
                                                : QJsonValue(QJsonValue::Null));
    const auto& reachability = snapshot.targetReachability;
    report.insert(QStringLiteral("targetReachable"),
                  reachability ? QJsonValue(reachability->reachable) : QJsonValue(QJsonValue::Null));
    // Why the target does not answer, while it counts as unreachable.
    report.insert(QStringLiteral("targetError"),
                  reachability && !reachability->reachable && reachability->lastFailure
                      ? QJsonValue(QString::fromStdString(reachability->lastFailure->detail))
                      : QJsonValue(QJsonValue::Null));
    report.insert(QStringLiteral("pid"), snapshot.processIdentifier ? QJsonValue(*snapshot.processIdentifier)
                                                                    : QJsonValue(QJsonValue::Null));
    report.insert(QStringLiteral("connections"), snapshot.connections
                                                     ? QJsonValue(qint64(*snapshot.connections))
                                                     : QJsonValue(QJsonValue::Null));
    report.insert(QStringLiteral("lastError"), optionalText(snapshot.lastError));
    QJsonValue lastCheck(QJsonValue::Null);
    if (snapshot.lastCheckAt) {
        // Milliseconds are counted from the Unix epoch, and ISODate then drops the fraction: 61500
        // becomes "1970-01-01T00:01:01Z".
        const auto milliseconds =
            std::chrono::duration_cast<std::chrono::milliseconds>(snapshot.lastCheckAt->time_since_epoch());
        lastCheck = QDateTime::fromMSecsSinceEpoch(milliseconds.count(), Qt::UTC).toString(Qt::ISODate);
    }
    report.insert(QStringLiteral("lastCheck"), lastCheck);
    return report;
}

// The configuration inside `first` decides which forwarders are listed and in what order; a
// snapshot in `others` whose name is not configured there is left out.
QJsonObject
StatusReport::fromForwarders(const BrevantCore::ServiceSnapshot& first,
                             const std::vector<std::pair<std::string, BrevantCore::ServiceSnapshot>>& others)
{
    QJsonObject report = fromSnapshot(first);
    // One forwarder reports exactly as before there were several.
    if (first.config.additionalForwarders.empty()) {
        return report;
    }
    QJsonArray forwarders;
    // Copied before "forwarders" is added, so the first element does not contain the array, and
    // its name stays out of the top level.
    auto named = report;
    named.insert(QStringLiteral("name"), QString::fromStdString(first.config.effectiveName()));
    forwarders.append(named);
    for (const auto& entry : first.config.additionalForwarders) {
        QJsonObject item;
        const auto running = std::find_if(others.begin(), others.end(),
                                          [&](const auto& other) { return other.first == entry.name; });
        // Both conditions count: an entry that is not usable is reported as invalid even if a
        // snapshot with its name exists.
        if (entry.isUsable() && running != others.end()) {
            item = fromSnapshot(running->second);
        } else {
            // Here `report` still has only fromSnapshot's keys. Adding "forwarders" to it before
            // this loop would give idle items that key too.
            for (const auto& key : report.keys()) {
                item.insert(key, QJsonValue::Null);
            }
            item.insert(QStringLiteral("status"),
                        entry.isUsable() ? QStringLiteral("stopped") : QStringLiteral("invalid"));
            if (!entry.isUsable()) {
                // Dereferences rejection, so it relies on one being set whenever isUsable() is
                // false.
                item.insert(QStringLiteral("lastError"), QString::fromStdString(entry.rejection->error));
            }
        }
        // Set after both branches, since neither fromSnapshot nor the null filling supplies a
        // name.
        item.insert(QStringLiteral("name"), QString::fromStdString(entry.name));
        forwarders.append(item);
    }
    report.insert(QStringLiteral("forwarders"), forwarders);
    return report;
}

QString StatusReport::plainText(const QJsonObject& report)
{
    QString text = plainLines(report);
    // Without the key this is an empty array, so the loop is skipped and only the first
    // forwarder's lines are printed.
    const QJsonArray forwarders = report.value(QStringLiteral("forwarders")).toArray();
    // The first forwarder is the report itself; the others follow under their names.
    for (qsizetype index = 1; index < forwarders.size(); ++index) {
        const QJsonObject forwarder = forwarders.at(index).toObject();
        // plainLines already ends with a line feed, so this extra one leaves a blank line between
        // forwarders.
        text += QLatin1Char('\n') + QStringLiteral("Forwarder: ") +
                shown(forwarder.value(QStringLiteral("name")), QStringLiteral("unknown")) +
                QLatin1Char('\n') + plainLines(forwarder);
    }
    return text;
}

// targetError gets no line of its own; reachableText puts it in parentheses after "no".
QString StatusReport::plainLines(const QJsonObject& report)
{
    const QStringList lines = {
        QStringLiteral("Status: ") + shown(report.value(QStringLiteral("status")), QStringLiteral("unknown")),
        QStringLiteral("Listen: ") + shown(report.value(QStringLiteral("listen")), QStringLiteral("unknown")),
        QStringLiteral("Target: ") + shown(report.value(QStringLiteral("target")), QStringLiteral("none")),
        QStringLiteral("Target reachable: ") + reachableText(report),
        QStringLiteral("Forwarder PID: ") +
            shown(report.value(QStringLiteral("pid")), QStringLiteral("none")),
        QStringLiteral("Connections: ") +
            shown(report.value(QStringLiteral("connections")), QStringLiteral("unknown")),
        QStringLiteral("Last error: ") +
            shown(report.value(QStringLiteral("lastError")), QStringLiteral("none")),
        QStringLiteral("Last check: ") +
            shown(report.value(QStringLiteral("lastCheck")), QStringLiteral("never")),
    };
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

bool StatusReport::isFailed(const QJsonObject& report)
{
    // Comparing with a JSON false, rather than calling toBool(), keeps null or a missing key from
    // counting as failure. A forwarder listed as "stopped" or "invalid" has a null targetReachable
    // and so does not count either.
    const auto failed = [](const QJsonObject& one) {
        return one.value(QStringLiteral("status")).toString() == QLatin1String("failed") ||
               one.value(QStringLiteral("targetReachable")) == QJsonValue(false);
    };
    const QJsonArray forwarders = report.value(QStringLiteral("forwarders")).toArray();
    // The report is tested by itself because the array is empty when there is a single forwarder.
    return failed(report) || std::any_of(forwarders.begin(), forwarders.end(),
                                         [&](const QJsonValue& one) { return failed(one.toObject()); });
}

} // namespace BrevantApp
