#pragma once

#include <QImage>

class QPainter;

namespace BrevantApp {

// The application's icon, drawn rather than loaded: a rounded square with a blue gradient,
// the light forwarding arrow and a small green dot. The sidebar header, the window icon,
// the tray icon, desktop notifications and the PNG files of the desktop entry all show
// this one drawing.
class AppIconImage {
public:
    // The icon with edge `size`, its top-left corner at the painter's origin.
    static void paint(QPainter& painter, qreal size);
    // The icon filling a transparent square image of pixels × pixels.
    static QImage render(int pixels);

    // Measures of the drawing, as fractions of the edge length.
    static constexpr qreal cornerRadiusRatio = 0.22;
    static constexpr qreal arrowLineWidthRatio = 0.095;
    static constexpr qreal dotDiameterRatio = 0.16;
};

} // namespace BrevantApp
