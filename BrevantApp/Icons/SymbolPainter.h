#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace BrevantApp {

// Draws the symbols the windows and the tray use, by their symbol names ("gearshape",
// "checkmark.circle.fill", ...), in one colour into any square. Desktops without a
// matching theme icon (and the offscreen platform) still show every symbol this way.
// The ".fill" symbols cut their inner mark out of the filled shape, so whatever lies
// beneath (a tinted badge, a selected row) shows through it.
class SymbolPainter {
public:
    // Draws symbol centred in the largest square inside rect; false for an unknown name.
    static bool paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& color);
};

} // namespace BrevantApp
