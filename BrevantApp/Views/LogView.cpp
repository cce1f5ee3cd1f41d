#include "BrevantApp/Views/LogView.h"

#include <QScrollBar>
#include <QTextCursor>

namespace BrevantApp {

LogView::LogView(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // Nothing to type here: Tab goes on to the next control.
    setTabChangesFocus(true);
}

bool LogView::continues(const QString& shown, const QString& text, qsizetype& newLength,
                        qsizetype& keptLength)
{
    if (shown.isEmpty()) {
        return false;
    }
    const qsizetype firstBreak = shown.indexOf(QLatin1Char('\n'));
    const QStringView firstLine = QStringView(shown).left(firstBreak < 0 ? shown.size() : firstBreak);
    // The shown text's first line, at the start of a line of the new text, from where on
    // the new text is a whole-line beginning of the shown one.
    for (qsizetype at = text.indexOf(firstLine); at >= 0; at = text.indexOf(firstLine, at + 1)) {
        if (at > 0 && text.at(at - 1) != QLatin1Char('\n')) {
            continue;
        }
        const QStringView rest = QStringView(text).mid(at);
        if (QStringView(shown).startsWith(rest) &&
            (rest.size() == shown.size() || shown.at(rest.size()) == QLatin1Char('\n'))) {
            newLength = at;
            keptLength = rest.size();
            return true;
        }
    }
    return false;
}

void LogView::showText(const QString& text)
{
    const QString shown = toPlainText();
    if (shown == text) {
        return;
    }
    qsizetype newLength = 0;
    qsizetype keptLength = 0;
    if (!continues(shown, text, newLength, keptLength)) {
        setPlainText(text);
        return;
    }
    QScrollBar* rows = verticalScrollBar();
    const bool atNewest = rows->value() == rows->minimum();
    const int firstRow = rows->value();
    const int columns = horizontalScrollBar()->value();

    QTextCursor edit(document());
    edit.beginEditBlock();
    if (keptLength < shown.size()) {
        // From the line break before the first line that fell off, to the end.
        edit.setPosition(static_cast<int>(keptLength));
        edit.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        edit.removeSelectedText();
    }
    const int blocksKept = document()->blockCount();
    if (newLength > 0) {
        edit.setPosition(0);
        edit.insertText(text.left(newLength));
    }
    edit.endEditBlock();

    // One row per line: the rows the user looked at moved down by the lines put above.
    const int inserted = document()->blockCount() - blocksKept;
    rows->setValue(atNewest ? rows->minimum() : firstRow + inserted);
    horizontalScrollBar()->setValue(columns);
}

} // namespace BrevantApp
