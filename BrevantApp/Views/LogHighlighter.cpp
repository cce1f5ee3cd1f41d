/*
 * Gives a whole log line one colour according to the kind LogFilter finds in it. Qt runs
 * highlightBlock for the blocks that change, so lines merged in later are coloured too.
 */
#include "BrevantApp/Views/LogHighlighter.h"

#include "BrevantApp/Service/LogFilter.h"

namespace BrevantApp {

LogHighlighter::LogHighlighter(QTextDocument* document, QColor error, QColor warning)
    : QSyntaxHighlighter(document), error_(error), warning_(warning)
{
}

void LogHighlighter::highlightBlock(const QString& text)
{
    switch (LogFilter::kindOf(text)) {
    case LogFilter::Kind::error:
        setFormat(0, int(text.size()), error_);
        break;
    case LogFilter::Kind::warning:
        setFormat(0, int(text.size()), warning_);
        break;
    case LogFilter::Kind::plain:
        break;
    }
}

} // namespace BrevantApp
