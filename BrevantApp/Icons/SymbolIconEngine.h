#pragma once

#include <QColor>
#include <QIconEngine>
#include <QString>

namespace BrevantApp {

// An icon engine that draws one symbol in one colour at whatever size and pixel ratio
// the icon is asked for, so drawn symbols stay sharp on scaled screens.
class SymbolIconEngine : public QIconEngine {
public:
    // selectedColor, when valid, draws the icon of a selected item (on the highlight).
    SymbolIconEngine(QString symbol, QColor color, QColor selectedColor = {});

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QIconEngine* clone() const override;
    QString key() const override;
    // No theme name: a tray host reading menus or the tray icon over D-Bus (dbusmenu,
    // StatusNotifierItem) then takes the drawn pixels. With the symbol's name it looked the
    // name up in its icon theme, found nothing, and showed no icon at all.
    QString iconName() override { return {}; }

private:
    QColor colorFor(QIcon::Mode mode) const;

    QString symbol_;
    QColor color_;
    QColor selectedColor_;
};

} // namespace BrevantApp
