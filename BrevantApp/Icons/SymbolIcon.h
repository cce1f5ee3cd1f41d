#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace BrevantApp {

// The one icon set of the application: every symbol name the windows and the tray use
// ("gearshape", "power", "checkmark.circle.fill", ...) as a QIcon, always drawn in one
// line style and in the colour given (the palette's text colour, or the status tint), so
// no full-colour theme icon ever stands beside them.
class SymbolIcon {
public:
    // The drawn symbol in color.
    static QIcon icon(const QString& symbol, const QColor& color);
    // Always the drawn symbol, in color.
    static QIcon drawnIcon(const QString& symbol, const QColor& color);
    // Drawn in selectedColor where the icon stands on a selection highlight.
    static QIcon drawnIcon(const QString& symbol, const QColor& color, const QColor& selectedColor);
    // A drawn pixmap of size × size device-independent pixels.
    static QPixmap pixmap(const QString& symbol, const QColor& color, int size, qreal devicePixelRatio = 1.0);
};

} // namespace BrevantApp
