#pragma once

#include <QPainterPath>
#include <QRectF>

namespace BrevantApp {

// The arrow of the application icon: a line that comes in at the lower left, bends up to
// the middle and runs out to the right, with an arrowhead at its end. Two open sub-paths,
// meant to be stroked, built for any rectangle.
class ForwarderGlyph {
public:
    static QPainterPath path(const QRectF& rect);
};

} // namespace BrevantApp
