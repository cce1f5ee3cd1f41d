#pragma once

#include <QColor>
#include <QWidget>

namespace BrevantApp {

// The small filled circle in the status colour in front of the sidebar's summary title.
class StatusDot : public QWidget {
    Q_OBJECT

public:
    explicit StatusDot(QWidget* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};

} // namespace BrevantApp
