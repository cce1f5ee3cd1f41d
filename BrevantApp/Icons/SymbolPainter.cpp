/*
 * Maps symbol names to small drawing routines and renders one of them into a given rectangle. A
 * paint call looks the name up, runs the routine on a transparent square layer scaled to a 24-unit
 * grid, and then copies that layer to the target. Filled symbols paint their shape first and then
 * switch the painter to erasing, so they depend on having a layer to themselves. The routines pass
 * state along through the painter: a pen, brush or mode set by a helper stays in force for the
 * calls after it. Angles are in degrees, counter-clockwise from the right.
 */
#include "BrevantApp/Icons/SymbolPainter.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <functional>
#include <map>

namespace BrevantApp {

namespace {

// Every symbol is drawn on a 24 × 24 grid; the painter is scaled to the target square.
constexpr qreal grid = 24.0;
// Widths are in grid units and scale with the symbol: 1.9 becomes 3.8 pixels on a 48-pixel layer.
constexpr qreal stroke = 1.9;
constexpr qreal markStroke = 2.3;

QPen linePen(const QColor& color, qreal width = stroke)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Screen y grows downwards, so the sine is subtracted and 90 degrees is the top: centre (12, 12)
// with radius 8 gives (12, 4).
QPointF onCircle(QPointF centre, qreal radius, qreal degrees)
{
    const qreal radians = qDegreesToRadians(degrees);
    return {centre.x() + radius * qCos(radians), centre.y() - radius * qSin(radians)};
}

// Two short strokes meeting at tip, pointing along direction.
void addArrowHead(QPainterPath& path, QPointF tip, QPointF direction, qreal length)
{
    // The direction may have any length except zero, because it is divided by its norm.
    const qreal norm = qSqrt(direction.x() * direction.x() + direction.y() * direction.y());
    const QPointF d(direction.x() / norm, direction.y() / norm);
    const QPointF n(-d.y(), d.x());
    // Starts a sub-path of its own, so the head is not joined to the shaft. With tip (17.2, 9.3),
    // direction (1, 0) and length 3, the strokes start at (14.2, 11.7) and (14.2, 6.9). The path's
    // position ends on the second of these, so a caller must move before adding another line.
    path.moveTo(tip - d * length + n * length * 0.8);
    path.lineTo(tip);
    path.lineTo(tip - d * length - n * length * 0.8);
}

// Screen direction of travel along a circle when its angle decreases (clockwise on screen).
QPointF clockwiseTangent(qreal degrees)
{
    const qreal radians = qDegreesToRadians(degrees);
    // The derivative of the point on the circle, negated for a falling angle. At 90 degrees, the
    // top, it is (1, 0), which points right.
    return {qSin(radians), qCos(radians)};
}

QPainterPath arc(QPointF centre, qreal radius, qreal startDegrees, qreal sweepDegrees)
{
    QPainterPath path;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Moves to the arc's start first; otherwise arcTo would draw a line there from the path's
    // origin. A positive sweep runs counter-clockwise, a negative one clockwise.
    path.arcMoveTo(box, startDegrees);
    path.arcTo(box, startDegrees, sweepDegrees);
    return path;
}

void fillDisc(QPainter& p, const QColor& color)
{
    // Leaves the pen off and the brush set to the symbol's colour, which the drawing that follows
    // inherits.
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QPointF(12, 12), 10.5, 10.5);
}

// Later drawing removes what is already there instead of adding to it.
void beginCutOut(QPainter& p)
{
    // In this mode only the alpha of the new paint matters, which is why the marks use opaque
    // black. The mode is not reset here; it ends with the layer's painter.
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
}

void strokeCircle(QPainter& p, const QColor& color, qreal radius = 9.0)
{
    p.setPen(linePen(color));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(12, 12), radius, radius);
}

using Drawing = std::function<void(QPainter&, const QColor&)>;

const std::map<QString, Drawing>& drawings()
{
    // Built on the first call and kept for the life of the program; later calls only read it.
    static const std::map<QString, Drawing> table{
        {QStringLiteral("circle"), [](QPainter& p, const QColor& c) { strokeCircle(p, c); }},
        {QStringLiteral("pause.circle.fill"),
         [](QPainter& p, const QColor& c) {
             fillDisc(p, c);
             beginCutOut(p);
             // The pen is still off from the disc, so each bar is cut exactly 2.6 wide. The pair
             // is symmetric about x = 12.
             p.setBrush(Qt::black);
             p.drawRoundedRect(QRectF(8.2, 7.2, 2.6, 9.6), 1.0, 1.0);
             p.drawRoundedRect(QRectF(13.2, 7.2, 2.6, 9.6), 1.0, 1.0);
         }},
        {QStringLiteral("arrow.up.circle.fill"),
         [](QPainter& p, const QColor& c) {
             fillDisc(p, c);
             beginCutOut(p);
             p.setPen(linePen(Qt::black, markStroke));
             QPainterPath path;
             path.moveTo(12, 17.2);
             path.lineTo(12, 7.2);
             addArrowHead(path, QPointF(12, 7.0), QPointF(0, -1), 4.2);
             p.drawPath(path);
         }},
        {QStringLiteral("checkmark.circle.fill"),
         [](QPainter& p, const QColor& c) {
             fillDisc(p, c);
             beginCutOut(p);
             p.setPen(linePen(Qt::black, markStroke));
             // A polyline is never filled, so the brush left by the disc does not close the tick
             // into a triangle.
             p.drawPolyline(QPolygonF({QPointF(7.4, 12.4), QPointF(10.6, 15.6), QPointF(16.6, 8.6)}));
         }},
        {QStringLiteral("stop.circle.fill"),
         [](QPainter& p, const QColor& c) {
             fillDisc(p, c);
             beginCutOut(p);
             p.setBrush(Qt::black);
             p.drawRoundedRect(QRectF(8, 8, 8, 8), 1.4, 1.4);
         }},
        {QStringLiteral("exclamationmark.triangle.fill"),
         [](QPainter& p, const QColor& c) {
             QPainterPath triangle;
             triangle.moveTo(12, 3.2);
             triangle.lineTo(21.6, 19.8);
             triangle.lineTo(2.4, 19.8);
             triangle.closeSubpath();
             // The outline has the fill's colour and serves to round the corners. It also adds 1.2
             // on each side, so the apex at 3.2 reaches up to 2.0.
             p.setPen(QPen(c, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.setBrush(c);
             p.drawPath(triangle);
             beginCutOut(p);
             p.setPen(linePen(Qt::black, 2.2));
             p.drawLine(QPointF(12, 9.0), QPointF(12, 13.6));
             p.setPen(Qt::NoPen);
             p.setBrush(Qt::black);
             // The bar's round cap ends at 14.7 and the dot begins at 15.45, which keeps the two
             // apart.
             p.drawEllipse(QPointF(12, 16.8), 1.35, 1.35);
         }},
        {QStringLiteral("arrow.triangle.2.circlepath.circle.fill"),
         [](QPainter& p, const QColor& c) {
             fillDisc(p, c);
             beginCutOut(p);
             p.setPen(linePen(Qt::black, 2.0));
             // Without this the disc's brush would also cut out the area enclosed by the open arcs
             // and arrowheads.
             p.setBrush(Qt::NoBrush);
             const QPointF centre(12, 12);
             const qreal radius = 5.6;
             // Two half circles chasing each other clockwise, each ending in an arrowhead.
             for (const qreal start : {200.0, 20.0}) {
                 // The arcs run from 200 to 60 and from 20 to -120 degrees, which leaves two gaps
                 // of 40 degrees for the arrowheads.
                 QPainterPath path = arc(centre, radius, start, -140);
                 const qreal end = start - 140;
                 addArrowHead(path, onCircle(centre, radius, end), clockwiseTangent(end), 2.6);
                 p.drawPath(path);
             }
         }},
        {QStringLiteral("arrow.left.arrow.right.circle.fill"),
         [](QPainter& p, const QColor& c) {
             fillDisc(p, c);
             beginCutOut(p);
             p.setPen(linePen(Qt::black, 2.0));
             p.setBrush(Qt::NoBrush);
             QPainterPath path;
             path.moveTo(6.8, 9.3);
             path.lineTo(17.0, 9.3);
             addArrowHead(path, QPointF(17.2, 9.3), QPointF(1, 0), 3.0);
             // The move is needed to start the lower arrow; without it a line would run from the
             // upper arrowhead to it.
             path.moveTo(17.2, 14.7);
             path.lineTo(7.0, 14.7);
             addArrowHead(path, QPointF(6.8, 14.7), QPointF(-1, 0), 3.0);
             p.drawPath(path);
         }},
        {QStringLiteral("circle.grid.2x2"),
         [](QPainter& p, const QColor& c) {
             p.setPen(linePen(c, 1.8));
             p.setBrush(Qt::NoBrush);
             for (const QPointF centre : {QPointF(7, 7), QPointF(17, 7), QPointF(7, 17), QPointF(17, 17)}) {
                 p.drawEllipse(centre, 3.6, 3.6);
             }
         }},
        {QStringLiteral("gearshape"),
         [](QPainter& p, const QColor& c) {
             p.setPen(linePen(c));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(12, 12), 6.4, 6.4);
             p.drawEllipse(QPointF(12, 12), 2.4, 2.4);
             // Flat caps give the teeth square ends.
             p.setPen(QPen(c, 3.2, Qt::SolidLine, Qt::FlatCap));
             for (int tooth = 0; tooth < 8; ++tooth) {
                 // Eight steps of 45 degrees close the circle, and the half step of 22.5 puts a
                 // gap rather than a tooth at the top. The teeth start at 6.8, inside the ring's
                 // outer edge at 7.35, so no seam shows.
                 const qreal angle = tooth * 45.0 + 22.5;
                 p.drawLine(onCircle(QPointF(12, 12), 6.8, angle), onCircle(QPointF(12, 12), 9.8, angle));
             }
         }},
        {QStringLiteral("doc.text"),
         [](QPainter& p, const QColor& c) {
             p.setPen(linePen(c));
             p.setBrush(Qt::NoBrush);
             QPainterPath page;
             page.moveTo(14, 2.8);
             page.lineTo(6.5, 2.8);
             page.quadTo(4.8, 2.8, 4.8, 4.5);
             page.lineTo(4.8, 19.5);
             page.quadTo(4.8, 21.2, 6.5, 21.2);
             page.lineTo(17.5, 21.2);
             page.quadTo(19.2, 21.2, 19.2, 19.5);
             page.lineTo(19.2, 8.0);
             // Closing draws the slanted edge from (19.2, 8.0) back to (14, 2.8). The sub-path
             // after it adds the two inner edges of the folded corner.
             page.closeSubpath();
             page.moveTo(14, 2.8);
             page.lineTo(14, 8.0);
             page.lineTo(19.2, 8.0);
             p.drawPath(page);
             for (const qreal y : {11.5, 14.5, 17.5}) {
                 p.drawLine(QPointF(8.3, y), QPointF(15.7, y));
             }
         }},
        {QStringLiteral("power"),
         [](QPainter& p, const QColor& c) {
             p.setPen(linePen(c, 2.1));
             p.setBrush(Qt::NoBrush);
             // Open at the top, where the bar stands.
             p.drawPath(arc(QPointF(12, 12.8), 8.0, 55, -290));
             p.drawLine(QPointF(12, 2.8), QPointF(12, 11.5));
         }},
        {QStringLiteral("network"),
         [](QPainter& p, const QColor& c) {
             p.setPen(linePen(c, 1.7));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(12, 12), 9.2, 9.2);
             // The narrow ellipse shares the circle's height and reads as the globe's meridians.
             p.drawEllipse(QPointF(12, 12), 4.0, 9.2);
             p.drawLine(QPointF(2.8, 12), QPointF(21.2, 12));
             // At 4.8 from the centre the circle is about 7.85 wide to each side, so lines
             // reaching 7.5 end just within its stroke.
             p.drawLine(QPointF(4.5, 7.2), QPointF(19.5, 7.2));
             p.drawLine(QPointF(4.5, 16.8), QPointF(19.5, 16.8));
         }},
        {QStringLiteral("arrow.forward.circle"),
         [](QPainter& p, const QColor& c) {
             // The circle helper leaves its pen set and the brush off, and the arrow is drawn with
             // both.
             strokeCircle(p, c);
             QPainterPath path;
             path.moveTo(7.4, 12);
             path.lineTo(16.2, 12);
             addArrowHead(path, QPointF(16.4, 12), QPointF(1, 0), 3.6);
             p.drawPath(path);
         }},
        {QStringLiteral("terminal"),
         [](QPainter& p, const QColor& c) {
             p.setPen(linePen(c));
             p.setBrush(Qt::NoBrush);
             p.drawRoundedRect(QRectF(2.6, 4.2, 18.8, 15.6), 2.6, 2.6);
             p.drawPolyline(QPolygonF({QPointF(6.6, 9.0), QPointF(9.6, 12.0), QPointF(6.6, 15.0)}));
             p.drawLine(QPointF(11.8, 15.2), QPointF(16.6, 15.2));
         }},
        {QStringLiteral("clock"),
         [](QPainter& p, const QColor& c) {
             strokeCircle(p, c);
             p.drawPolyline(QPolygonF({QPointF(12, 6.4), QPointF(12, 12), QPointF(15.8, 14.2)}));
         }},
        {QStringLiteral("doc.on.doc"),
         [](QPainter& p, const QColor& c) {
             p.setPen(linePen(c));
             p.setBrush(Qt::NoBrush);
             const QRectF front(4.0, 7.0, 11.6, 14.4);
             const QRectF back(8.4, 2.6, 11.6, 14.4);
             QPainterPath outside;
             outside.addRect(QRectF(0, 0, grid, grid));
             QPainterPath hidden;
             // The front page grown by 1.6 on each side. Its stroke takes 0.95 of that, leaving a
             // clear gap of about 0.65 between the pages.
             hidden.addRoundedRect(front.adjusted(-1.6, -1.6, 1.6, 1.6), 3, 3);
             p.save();
             // Clipping hides the covered part of the back page instead of painting over it, so
             // the symbol's inside stays transparent.
             p.setClipPath(outside.subtracted(hidden));
             p.drawRoundedRect(back, 2.2, 2.2);
             // Lifts the clip, which would otherwise cut away the front page too.
             p.restore();
             p.drawRoundedRect(front, 2.2, 2.2);
         }},
        {QStringLiteral("folder"),
         [](QPainter& p, const QColor& c) {
             p.setPen(linePen(c));
             p.setBrush(Qt::NoBrush);
             QPainterPath path;
             path.moveTo(2.8, 18.6);
             path.lineTo(2.8, 6.0);
             path.quadTo(2.8, 4.8, 4.0, 4.8);
             path.lineTo(8.8, 4.8);
             path.lineTo(10.8, 7.0);
             path.lineTo(20.0, 7.0);
             path.quadTo(21.2, 7.0, 21.2, 8.2);
             path.lineTo(21.2, 18.6);
             path.quadTo(21.2, 19.8, 20.0, 19.8);
             path.lineTo(4.0, 19.8);
             path.quadTo(2.8, 19.8, 2.8, 18.6);
             // A separate sub-path for the line across the folder, so it is not joined to the
             // outline.
             path.moveTo(2.8, 10.2);
             path.lineTo(21.2, 10.2);
             p.drawPath(path);
         }},
        {QStringLiteral("arrow.clockwise"),
         [](QPainter& p, const QColor& c) {
             p.setPen(linePen(c, 2.0));
             p.setBrush(Qt::NoBrush);
             const QPointF centre(12, 12.6);
             const qreal radius = 8.0;
             // Open at the upper right; the arrow at the top end points into the gap.
             QPainterPath head;
             // The tip sits 1.2 to the right of the circle's top, at (13.2, 4.6), and points
             // right.
             addArrowHead(head, onCircle(centre, radius, 90) + QPointF(1.2, 0), clockwiseTangent(90), 3.4);
             // Sweeps counter-clockwise from the top through left and bottom to 30 degrees,
             // leaving a gap of 60.
             p.drawPath(arc(centre, radius, 90, 300));
             p.drawPath(head);
         }},
        {QStringLiteral("trash"),
         [](QPainter& p, const QColor& c) {
             p.setPen(linePen(c));
             p.setBrush(Qt::NoBrush);
             p.drawLine(QPointF(3.8, 6.2), QPointF(20.2, 6.2));
             p.drawPolyline(
                 QPolygonF({QPointF(9.0, 6.2), QPointF(9.0, 3.4), QPointF(15.0, 3.4), QPointF(15.0, 6.2)}));
             p.drawPolyline(
                 QPolygonF({QPointF(6.0, 6.2), QPointF(7.1, 20.8), QPointF(16.9, 20.8), QPointF(18.0, 6.2)}));
             p.drawLine(QPointF(10.0, 10.0), QPointF(10.0, 17.0));
             p.drawLine(QPointF(14.0, 10.0), QPointF(14.0, 17.0));
         }},
        {QStringLiteral("macwindow"),
         [](QPainter& p, const QColor& c) {
             p.setPen(linePen(c));
             p.setBrush(Qt::NoBrush);
             p.drawRoundedRect(QRectF(2.6, 4.2, 18.8, 15.6), 2.6, 2.6);
             p.drawLine(QPointF(2.6, 8.8), QPointF(21.4, 8.8));
             // The title bar dots are filled without an outline, which would more than double
             // their 1.7 diameter.
             p.setPen(Qt::NoPen);
             p.setBrush(c);
             for (const qreal x : {5.6, 8.0, 10.4}) {
                 p.drawEllipse(QPointF(x, 6.5), 0.85, 0.85);
             }
         }},
        {QStringLiteral("play.fill"),
         [](QPainter& p, const QColor& c) {
             // A pen in the fill's colour rounds the corners and grows the triangle by 1 on each
             // side.
             p.setPen(QPen(c, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.setBrush(c);
             p.drawPolygon(QPolygonF({QPointF(7.0, 4.6), QPointF(19.4, 12.0), QPointF(7.0, 19.4)}));
         }},
        {QStringLiteral("stop.fill"),
         [](QPainter& p, const QColor& c) {
             p.setPen(Qt::NoPen);
             p.setBrush(c);
             p.drawRoundedRect(QRectF(5.0, 5.0, 14.0, 14.0), 3.0, 3.0);
         }},
        {QStringLiteral("checkmark.shield"),
         [](QPainter& p, const QColor& c) {
             p.setPen(linePen(c));
             p.setBrush(Qt::NoBrush);
             QPainterPath shield;
             shield.moveTo(12, 2.6);
             shield.lineTo(19.8, 5.6);
             shield.lineTo(19.8, 11.0);
             shield.cubicTo(19.8, 15.8, 16.4, 19.4, 12, 21.4);
             // Mirrors the previous curve about x = 12: 16.4 becomes 7.6 and 19.8 becomes 4.2.
             shield.cubicTo(7.6, 19.4, 4.2, 15.8, 4.2, 11.0);
             shield.lineTo(4.2, 5.6);
             shield.closeSubpath();
             p.drawPath(shield);
             p.drawPolyline(QPolygonF({QPointF(8.4, 12.0), QPointF(11.0, 14.6), QPointF(15.6, 9.4)}));
         }},
    };
    return table;
}

} // namespace

bool SymbolPainter::paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& color)
{
    const auto found = drawings().find(symbol);
    // An empty rectangle is refused like an unknown name, and the target painter is left
    // untouched.
    if (found == drawings().end() || rect.isEmpty()) {
        return false;
    }
    const qreal edge = qMin(rect.width(), rect.height());
    // In a rectangle of 40 × 24 at the origin the edge is 24 and the square starts at x = 8.
    const QRectF square(rect.center().x() - edge / 2, rect.center().y() - edge / 2, edge, edge);

    // Drawn into a layer of its own, so that the cut-outs remove only the symbol's own paint.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Rounded up to whole device pixels and at least 1, so that a tiny symbol still gets a valid
    // image.
    const int pixels = qMax(1, qCeil(edge * ratio));
    QImage layer(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        // The scope ends this painter before the layer is drawn onto the target.
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        // Maps the grid onto the whole layer: 48 pixels give a factor of 2.
        p.scale(pixels / grid, pixels / grid);
        found->second(p, color);
    }
    layer.setDevicePixelRatio(ratio);
    painter.save();
    // Rounding can make the layer slightly larger than its place: an edge of 15 at ratio 1.25
    // needs 18.75 pixels but gets 19. Smooth scaling keeps the lines even when it is fitted into
    // the square.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(square, layer);
    painter.restore();
    return true;
}

} // namespace BrevantApp
