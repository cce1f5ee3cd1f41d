/*
 * Draws a tinted disc with a symbol on it: setStatus stores what to show and asks for a repaint,
 * and paintEvent draws from the stored values.
 */
#include "BrevantApp/Views/StatusBadge.h"

#include "BrevantApp/Icons/SymbolPainter.h"
#include "BrevantApp/Views/ViewStyle.h"

#include <QPainter>

namespace BrevantApp {

StatusBadge::StatusBadge(int diameter, int symbolSize, qreal outlineWidth, QWidget* parent)
    : QWidget(parent), symbolSize_(symbolSize), outlineWidth_(outlineWidth)
{
    setFixedSize(diameter, diameter);
}

void StatusBadge::setStatus(const QString& symbol, const QColor& tint)
{
    // StatusHeroPanel calls this on each redraw, even if only its texts changed; equal values
    // cause no repaint.
    if (symbol_ != symbol || tint_ != tint) {
        symbol_ = symbol;
        tint_ = tint;
        update();
    }
}

void StatusBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen straddles the circle's edge, so the circle shrinks by half the pen's width: an
    // outline of 2 gives an inset of 1, and the stroke just reaches the widget's border instead of
    // being cut off.
    const qreal inset = outlineWidth_ / 2;
    const QRectF circle = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    painter.setBrush(ViewStyle::withOpacity(tint_, 0.14));
    painter.setPen(outlineWidth_ > 0 ? QPen(ViewStyle::withOpacity(tint_, 0.28), outlineWidth_)
                                     : QPen(Qt::NoPen));
    painter.drawEllipse(circle);

    const QRectF symbolBox(rect().center().x() - symbolSize_ / 2.0 + 0.5,
                           rect().center().y() - symbolSize_ / 2.0 + 0.5, symbolSize_, symbolSize_);
    SymbolPainter::paint(painter, symbolBox, symbol_, tint_);
}

} // namespace BrevantApp
