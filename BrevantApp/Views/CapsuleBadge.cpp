/*
 * Draws a short text in its tint over a pale capsule of the same tint. The constructor's font is
 * the one sizeHint measures with, so the fixed size policy keeps the badge as large as its text
 * needs.
 */
#include "BrevantApp/Views/CapsuleBadge.h"

#include "BrevantApp/Views/ViewStyle.h"

#include <QPainter>

namespace BrevantApp {

namespace {
constexpr int horizontalPadding = 8;
constexpr int verticalPadding = 4;
} // namespace

CapsuleBadge::CapsuleBadge(QWidget* parent) : QWidget(parent)
{
    QFont font = ViewStyle::caption();
    font.setBold(true);
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CapsuleBadge::setContent(const QString& text, const QColor& tint)
{
    if (text_ != text || tint_ != tint) {
        text_ = text;
        tint_ = tint;
        // The width depends on the text, so the layout must ask for sizeHint again; update alone
        // would only repaint.
        updateGeometry();
        update();
    }
}

QSize CapsuleBadge::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text_) + 2 * horizontalPadding, metrics.height() + 2 * verticalPadding};
}

void CapsuleBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ViewStyle::withOpacity(tint_, 0.12));
    // Half the height makes both ends full half circles: 24 pixels high gives a radius of 12.
    const qreal radius = height() / 2.0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    painter.setPen(tint_);
    painter.drawText(rect(), Qt::AlignCenter, text_);
}

} // namespace BrevantApp
