#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace BrevantApp {

// The one icon set of the application: every symbol name the windows and the tray use
// ("gearshape", "power", "checkmark.circle.fill", ...) as a QIcon. Generic symbols come
// from the desktop's icon theme when it has a matching icon; the status symbols always
// come drawn, because their colour carries the service status.
class SymbolIcon {
public:
    // The theme icon first for generic symbols, else the drawn symbol in color.
    static QIcon icon(const QString& symbol, const QColor& color);
    // Always the drawn symbol, in color.
    static QIcon drawnIcon(const QString& symbol, const QColor& color);
    // Drawn in selectedColor where the icon stands on a selection highlight.
    static QIcon drawnIcon(const QString& symbol, const QColor& color, const QColor& selectedColor);
    // A drawn pixmap of size × size device-independent pixels.
    static QPixmap pixmap(const QString& symbol, const QColor& color, int size, qreal devicePixelRatio = 1.0);

    // The freedesktop icon name tried for a generic symbol; empty for the status symbols.
    static QString themeIconName(const QString& symbol);
    // Symbols whose meaning lies in their tint, never taken from the theme.
    static bool isStatusSymbol(const QString& symbol);
};

} // namespace BrevantApp
