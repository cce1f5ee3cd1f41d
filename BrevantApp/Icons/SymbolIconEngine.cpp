/*
 * Answers icon requests by choosing a colour for the mode and having the symbol painter draw,
 * either straight onto a painter or into a pixmap.
 */
#include "BrevantApp/Icons/SymbolIconEngine.h"

#include "BrevantApp/Icons/SymbolPainter.h"

#include <QPainter>
#include <QPixmap>
#include <QtMath>

namespace BrevantApp {

SymbolIconEngine::SymbolIconEngine(QString symbol, QColor color, QColor selectedColor)
    : symbol_(std::move(symbol)), color_(color), selectedColor_(selectedColor)
{
}

QColor SymbolIconEngine::colorFor(QIcon::Mode mode) const
{
    if (mode == QIcon::Disabled) {
        QColor dimmed = color_;
        // Scales the colour's own alpha, so a translucent colour dims further: 0.5 becomes 0.2.
        dimmed.setAlphaF(color_.alphaF() * 0.4f);
        return dimmed;
    }
    // Without a valid selected colour, a selected item keeps the normal one.
    if (mode == QIcon::Selected && selectedColor_.isValid()) {
        return selectedColor_;
    }
    return color_;
}

void SymbolIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State)
{
    SymbolPainter::paint(*painter, rect, symbol_, colorFor(mode));
}

QPixmap SymbolIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap SymbolIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale)
{
    // Device pixels, rounded up: 16 at scale 1.5 gives 24. Setting the ratio before painting lets
    // the drawing below stay in unscaled units.
    QPixmap pixmap(QSize(qCeil(size.width() * scale), qCeil(size.height() * scale)));
    pixmap.fill(Qt::transparent);
    pixmap.setDevicePixelRatio(scale);
    QPainter painter(&pixmap);
    SymbolPainter::paint(painter, QRectF(QPointF(0, 0), QSizeF(size)), symbol_, colorFor(mode));
    return pixmap;
}

QIconEngine* SymbolIconEngine::clone() const
{
    return new SymbolIconEngine(symbol_, color_, selectedColor_);
}

QString SymbolIconEngine::key() const
{
    return QStringLiteral("BrevantSymbol");
}

} // namespace BrevantApp
