#pragma once

#include <QColor>
#include <QIconEngine>
#include <QString>

namespace BrevantApp {

// An icon engine that draws one symbol in one colour at whatever size and pixel ratio
// the icon is asked for, so drawn symbols stay sharp on scaled screens.
class SymbolIconEngine : public QIconEngine {
public:
    SymbolIconEngine(QString symbol, QColor color);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QIconEngine* clone() const override;
    QString key() const override;
    QString iconName() override { return symbol_; }

private:
    QColor colorFor(QIcon::Mode mode) const;

    QString symbol_;
    QColor color_;
};

} // namespace BrevantApp
