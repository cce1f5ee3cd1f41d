#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace BrevantApp {

// A short bold caption on a capsule of its own colour at 12 % opacity: the status badge
// next to the settings panel's title.
class CapsuleBadge : public QWidget {
    Q_OBJECT

public:
    explicit CapsuleBadge(QWidget* parent = nullptr);

    void setContent(const QString& text, const QColor& tint);
    QString text() const { return text_; }
    QColor tint() const { return tint_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor tint_;
};

} // namespace BrevantApp
