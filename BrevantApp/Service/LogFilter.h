#pragma once

#include <QString>

namespace BrevantApp {

// Which lines of the log preview the logs page shows: all of them, only the warnings and
// errors, or only the errors, and of those the ones that contain the search text (any case).
// Lines are recognised by the service log's own prefixes ("ERROR: ", "WARNING: " after the
// time stamp, and after the forwarder's "[name]" where there is one).
class LogFilter {
public:
    enum class Level { all, warningsAndErrors, errors };
    enum class Kind { plain, warning, error };

    static Kind kindOf(QStringView line);
    // The lines of text that pass, in their order, joined by line breaks.
    static QString apply(const QString& text, Level level, const QString& search);
};

} // namespace BrevantApp
