#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace BrevantApp {

// The round status badge of the status page and the settings panel: a circle in the tint
// at 14 % opacity, optionally outlined, with the status's big symbol on top in the tint.
class StatusBadge : public QWidget {
    Q_OBJECT

public:
    // outlineWidth 0 draws no outline.
    StatusBadge(int diameter, int symbolSize, qreal outlineWidth, QWidget* parent = nullptr);

    void setStatus(const QString& symbol, const QColor& tint);
    QString symbol() const { return symbol_; }
    QColor tint() const { return tint_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int symbolSize_;
    qreal outlineWidth_;
    QString symbol_;
    QColor tint_;
};

} // namespace BrevantApp
