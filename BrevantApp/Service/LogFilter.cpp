/*
 * Filters log text line by line: a line must first pass the level, then contain the trimmed search
 * text. The kind depends only on what directly follows the leading bracket groups, so "ERROR: "
 * later in a message leaves the line plain.
 */
#include "BrevantApp/Service/LogFilter.h"

#include <QList>

namespace BrevantApp {

namespace {

// The message of a log line: after "[time] " and an optional "[forwarder] ".
QStringView messageOf(QStringView line)
{
    // At most two groups are cut: "[10:00] [x] ERROR: a" becomes "ERROR: a", while a third group
    // would count as message text.
    for (int skipped = 0; skipped < 2 && line.startsWith(QLatin1Char('[')); ++skipped) {
        const qsizetype end = line.indexOf(QLatin1String("] "));
        if (end < 0) {
            break;
        }
        line = line.mid(end + 2);
    }
    return line;
}

} // namespace

LogFilter::Kind LogFilter::kindOf(QStringView line)
{
    const QStringView message = messageOf(line);
    if (message.startsWith(QLatin1String("ERROR: "))) {
        return Kind::error;
    }
    if (message.startsWith(QLatin1String("WARNING: "))) {
        return Kind::warning;
    }
    return Kind::plain;
}

QString LogFilter::apply(const QString& text, Level level, const QString& search)
{
    const QString needle = search.trimmed();
    if (level == Level::all && needle.isEmpty()) {
        return text;
    }
    QString result;
    for (const QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        const Kind kind = kindOf(line);
        if ((level == Level::errors && kind != Kind::error) ||
            (level == Level::warningsAndErrors && kind == Kind::plain)) {
            continue;
        }
        // The search covers the whole line, so a time stamp or prefix matches too.
        if (!needle.isEmpty() && !line.contains(needle, Qt::CaseInsensitive)) {
            continue;
        }
        if (!result.isEmpty()) {
            result += QLatin1Char('\n');
        }
        result += line;
    }
    return result;
}

} // namespace BrevantApp
