#pragma once

#include <QWidget>

namespace BrevantApp {

// A text that wraps (at word boundaries, or anywhere in a long path or URL) to at most a
// given number of lines and ends the last one with "…" when the text is longer. Keeps its
// column from growing with long values, which a plain QLabel would not.
class LineLimitedLabel : public QWidget {
    Q_OBJECT

public:
    explicit LineLimitedLabel(int maxLines, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    void setMinimumTextHeight(int height);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The lines as they fit width, at most maxLines_, the last one elided.
    QStringList layoutLines(int width) const;

    QString text_;
    int maxLines_;
    int minimumTextHeight_ = 0;
};

} // namespace BrevantApp
