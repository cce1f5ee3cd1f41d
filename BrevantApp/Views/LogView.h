#pragma once

#include <QPlainTextEdit>

namespace BrevantApp {

// The log text of the logs page: selectable monospaced lines, newest first, one line per
// row without wrapping (a long line scrolls sideways rather than going on at the left edge,
// where its rest would look like a line of its own). A new text is merged into the shown
// one instead of replacing it: lines that are new at the top are inserted and lines that
// fell off the end are removed, so the rows the user scrolled to and the text they
// selected stay where they are. Only a view showing the newest lines follows new ones.
class LogView : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit LogView(QWidget* parent = nullptr);

    void showText(const QString& text);

private:
    // Where the shown text continues in the new one: the length of the new lines before
    // it, and how much of the shown text the new one still holds. False when the new
    // text does not continue the shown one (a cleared or rewritten log).
    static bool continues(const QString& shown, const QString& text, qsizetype& newLength,
                          qsizetype& keptLength);
};

} // namespace BrevantApp
