#pragma once

#include <QAccessibleWidget>

namespace BrevantApp {

class LineLimitedLabel;

// What a screen reader gets for a LineLimitedLabel: static text (not an unnamed filler),
// named by the label's accessible name, with the value as its text.
class ValueTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ValueTextAccessible(QWidget* widget);

    // Makes the accessibility framework use this class for every LineLimitedLabel.
    static void install();

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text which) const override;

    // Read-only text without a caret or a selection.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    QString value() const;
};

} // namespace BrevantApp
