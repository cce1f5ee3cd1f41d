#include "BrevantApp/Views/StatusDot.h"

#include <QPainter>

namespace BrevantApp {

StatusDot::StatusDot(QWidget* parent) : QWidget(parent)
{
    setFixedSize(8, 8);
}

void StatusDot::setColor(const QColor& color)
{
    if (color_ != color) {
        color_ = color;
        update();
    }
}

void StatusDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    painter.drawEllipse(QRectF(rect()));
}

} // namespace BrevantApp
