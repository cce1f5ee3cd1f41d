/*
 * Paints a rounded rectangle behind the child widgets from a stored fill and outline; the setters
 * store a colour and schedule a repaint, and paintEvent reads it.
 */
#include "BrevantApp/Views/RoundedPanel.h"

#include "BrevantApp/Views/ViewStyle.h"

#include <QPainter>

namespace BrevantApp {

RoundedPanel::RoundedPanel(QWidget* parent) : QWidget(parent), radius_(ViewStyle::cornerRadius) {}

void RoundedPanel::setFill(const QColor& fill)
{
    // Setting the same colour again costs no repaint.
    if (fill_ != fill) {
        fill_ = fill;
        update();
    }
}

void RoundedPanel::setOutline(const QColor& outline, qreal lineWidth)
{
    if (outline_ != outline || lineWidth_ != lineWidth) {
        outline_ = outline;
        lineWidth_ = lineWidth;
        update();
    }
}

void RoundedPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half the line so the outline is not cut off at the widget's edge.
    const qreal inset = outline_.isValid() ? lineWidth_ / 2 : 0;
    // With a line width of 1 the inset is 0.5, so a 200 by 100 widget gets a 199 by 99 box.
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    painter.setPen(outline_.isValid() ? QPen(outline_, lineWidth_) : QPen(Qt::NoPen));
    painter.setBrush(fill_.isValid() ? QBrush(fill_) : QBrush(Qt::NoBrush));
    painter.drawRoundedRect(box, radius_, radius_);
}

} // namespace BrevantApp
