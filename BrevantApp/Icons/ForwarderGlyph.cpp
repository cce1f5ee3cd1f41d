/*
 * Builds the arrow from fractions of the rectangle's width and its top, middle and bottom.
 */
#include "BrevantApp/Icons/ForwarderGlyph.h"

namespace BrevantApp {

QPainterPath ForwarderGlyph::path(const QRectF& rect)
{
    const qreal x0 = rect.left();
    const qreal x1 = rect.right();
    const qreal y0 = rect.top();
    const qreal y1 = rect.bottom();
    const qreal ym = rect.center().y();
    const qreal w = rect.width();

    QPainterPath path;
    path.moveTo(x0, y1);
    path.lineTo(x0 + 0.24 * w, y1);
    // Each control point is level with its end point, so the bend meets both straight lines
    // without a corner.
    path.cubicTo(QPointF(x0 + 0.36 * w, y1), QPointF(x0 + 0.38 * w, ym), QPointF(x0 + 0.54 * w, ym));
    path.lineTo(x1, ym);
    path.moveTo(x1 - 0.22 * w, y0);
    path.lineTo(x1, ym);
    path.lineTo(x1 - 0.22 * w, y1);
    return path;
}

} // namespace BrevantApp
