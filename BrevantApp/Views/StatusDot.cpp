#include "BrevantApp/Views/StatusDot.h"

#include <QFontInfo>
#include <QPainter>
#include <QTextLayout>

namespace BrevantApp {

StatusDot::StatusDot(QWidget* parent) : QWidget(parent)
{
    setFixedSize(8, 8);
}

void StatusDot::setColor(const QColor& color)
{
    if (color_ != color) {
        color_ = color;
        update();
    }
}

void StatusDot::alignWithText(const QFont& font, int lineHeight)
{
    // The line as a label lays it out, with the ideographs' fallback font in it.
    QTextLayout layout(QStringLiteral("运行中"), font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    const qreal baseline = (lineHeight - line.height()) / 2 + line.ascent();
    // Ideographs fill the em box from 0.88 em above the baseline to 0.12 em below it.
    centreY_ = baseline - 0.38 * QFontInfo(font).pixelSize();
    setFixedSize(8, lineHeight);
    update();
}

QPointF StatusDot::circleCentre() const
{
    return {4, centreY_};
}

void StatusDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    painter.drawEllipse(circleCentre(), 4, 4);
}

} // namespace BrevantApp
