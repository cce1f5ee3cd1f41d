#pragma once

#include <QStringList>
#include <QWidget>
#include <optional>
#include <utility>

namespace BrevantApp {

// A value text that wraps to at most a given number of lines and ends the last one with
// "…" when the text is longer; the full text then shows as a tool tip. It breaks lines
// only at spaces and after punctuation that ends a phrase ("，", "；"...), never inside
// a word, so an address, a port or a pid stays whole ("127.0.0.1:40519" never becomes
// "127.0.0.1:4051" over "9"); a word wider than the line is elided instead. Keeps its
// column from growing with long values, which a plain QLabel would not.
//
// For screen readers it is static text whose name is its title and its value
// ("本地监听：127.0.0.1:18082") and whose text is the value.
class LineLimitedLabel : public QWidget {
    Q_OBJECT

public:
    explicit LineLimitedLabel(int maxLines, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    void setMinimumTextHeight(int height);
    // What the value is, for its accessible name.
    void setAccessibleTitle(const QString& title);
    QString accessibleTitle() const { return title_; }

    // The lines as they are drawn at the current width.
    QStringList shownLines() const { return layoutLines(contentsRect().width()); }
    bool isElided() const;
    // Where the first line's baseline sits below the top of the text.
    int firstBaseline() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The lines as they fit width, at most maxLines_, the last one elided.
    QStringList layoutLines(int width) const;
    QStringList wrappedLines(int width) const;
    void updateAccessibleName();
    int lineHeight() const;

    // Layouts ask heightForWidth many times a pass with the same width; shaping the text
    // each time was most of what a changed snapshot cost the window. The lines for the last
    // width asked and the line height are kept until the text or the font changes.
    void forgetLayout();

    QString text_;
    QString title_;
    int maxLines_;
    int minimumTextHeight_ = 0;
    mutable std::optional<std::pair<int, QStringList>> laidOut_;
    mutable std::optional<int> lineHeight_;
};

} // namespace BrevantApp
