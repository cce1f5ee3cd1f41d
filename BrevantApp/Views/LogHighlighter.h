#pragma once

#include <QColor>
#include <QSyntaxHighlighter>

namespace BrevantApp {

// Colours the log view's ERROR lines red and its WARNING lines orange, the status colours
// the rest of the window uses for a fault and for something to watch.
class LogHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    LogHighlighter(QTextDocument* document, QColor error, QColor warning);

protected:
    void highlightBlock(const QString& text) override;

private:
    QColor error_;
    QColor warning_;
};

} // namespace BrevantApp
