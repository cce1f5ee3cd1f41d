#include "BrevantApp/Views/TrayIconImage.h"

#include "BrevantApp/Icons/AppIconImage.h"
#include "BrevantApp/Icons/SymbolPainter.h"
#include "BrevantApp/Texts/StatusPresentation.h"
#include "BrevantApp/Views/StatusTint.h"

#include <QPainter>
#include <QPixmap>

namespace BrevantApp {

QImage TrayIconImage::render(BrevantCore::ServiceStatus status, int pixels)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    // The application icon fills the upper left part, leaving the corner to the badge.
    const qreal edge = pixels;
    const qreal iconEdge = edge * 0.86;
    painter.drawImage(QRectF(0, 0, iconEdge, iconEdge), AppIconImage::render(qMax(1, qRound(iconEdge * 2))));

    // The badge: a white disc with a thin dark rim, so it reads on light and dark panels,
    // and on it the status symbol in the status tint.
    const qreal badge = edge * badgeRatio;
    const QRectF disc(edge - badge, edge - badge, badge, badge);
    painter.setPen(QPen(QColor(0, 0, 0, 90), qMax<qreal>(1.0, edge / 32.0)));
    painter.setBrush(Qt::white);
    painter.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
    const qreal inset = badge * 0.1;
    SymbolPainter::paint(painter, disc.adjusted(inset, inset, -inset, -inset),
                         StatusPresentation::menuBarSymbol(status), StatusTint::of(status));
    return image;
}

QIcon TrayIconImage::icon(BrevantCore::ServiceStatus status)
{
    QIcon icon;
    for (const int pixels : {16, 22, 24, 32, 48, 64, 128}) {
        icon.addPixmap(QPixmap::fromImage(render(status, pixels)));
    }
    return icon;
}

} // namespace BrevantApp
