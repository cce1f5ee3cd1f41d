#include "BrevantApp/Icons/SymbolIcon.h"

#include "BrevantApp/Icons/SymbolIconEngine.h"

#include <QPainter>
#include <QtMath>

namespace BrevantApp {

QIcon SymbolIcon::drawnIcon(const QString& symbol, const QColor& color)
{
    return QIcon(new SymbolIconEngine(symbol, color));
}

QIcon SymbolIcon::drawnIcon(const QString& symbol, const QColor& color, const QColor& selectedColor)
{
    return QIcon(new SymbolIconEngine(symbol, color, selectedColor));
}

QIcon SymbolIcon::icon(const QString& symbol, const QColor& color)
{
    // Never the desktop theme's icon: a full-colour theme picture beside the drawn,
    // single-colour symbols reads as two applications in one window.
    return drawnIcon(symbol, color);
}

QPixmap SymbolIcon::pixmap(const QString& symbol, const QColor& color, int size, qreal devicePixelRatio)
{
    SymbolIconEngine engine(symbol, color);
    return engine.scaledPixmap(QSize(size, size), QIcon::Normal, QIcon::Off, devicePixelRatio);
}

} // namespace BrevantApp
