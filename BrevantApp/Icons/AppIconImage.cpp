/*
 * Paints the application icon in layers, from the back to the front: blurred shadow, gradient
 * square with its rim, arrow and dot. Measures are fractions of the edge length, so one routine
 * serves different sizes. The shadow takes a detour through an off-screen image in device pixels,
 * whose alpha is blurred and drawn back slightly lower. Rendering to an image runs the same
 * painting on a transparent canvas.
 */
#include "BrevantApp/Icons/AppIconImage.h"

#include "BrevantApp/Icons/ForwarderGlyph.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <vector>

namespace BrevantApp {

namespace {

QPainterPath roundedSquare(qreal size)
{
    QPainterPath path;
    const qreal radius = AppIconImage::cornerRadiusRatio * size;
    path.addRoundedRect(QRectF(0, 0, size, size), radius, radius);
    return path;
}

// A running box average over one row or column of alpha values; three passes come close
// to the Gaussian a soft shadow wants.
void boxBlurLine(std::vector<float>& line, int radius)
{
    if (radius <= 0 || line.empty()) {
        return;
    }
    const int count = static_cast<int>(line.size());
    // The averages go to a second buffer because the sliding sum still has to subtract original
    // values that lie behind the current position.
    std::vector<float> result(line.size());
    float sum = 0;
    // Fills the window for position 0. Positions beyond either end repeat the end value, so {0, 3,
    // 0} with radius 1 starts at 0 + 0 + 3 and gives {1, 1, 1}.
    for (int i = -radius; i <= radius; ++i) {
        sum += line[static_cast<std::size_t>(qBound(0, i, count - 1))];
    }
    for (int i = 0; i < count; ++i) {
        result[static_cast<std::size_t>(i)] = sum / static_cast<float>(2 * radius + 1);
        // Moves the window one step: the value entering on the right is added and the one leaving
        // on the left is dropped, so the cost does not grow with the radius.
        sum += line[static_cast<std::size_t>(qBound(0, i + radius + 1, count - 1))];
        sum -= line[static_cast<std::size_t>(qBound(0, i - radius, count - 1))];
    }
    line.swap(result);
}

// The soft black shadow under the icon, blurRadius wide, as an image of the same size.
QImage shadowImage(const QImage& shape, qreal blurRadius, qreal opacity)
{
    const int width = shape.width();
    const int height = shape.height();
    std::vector<float> alpha(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        // Reading pixels as QRgb needs a 32-bit ARGB image, which the caller provides.
        const QRgb* row = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            alpha[static_cast<std::size_t>(y * width + x)] = static_cast<float>(qAlpha(row[x])) / 255.0f;
        }
    }
    // Each of the three passes takes a third of the radius, so together they reach about
    // blurRadius: 10.24 gives passes of radius 3.
    const int passRadius = qMax(0, qRound(blurRadius / 3.0));
    std::vector<float> line;
    for (int pass = 0; pass < 3; ++pass) {
        line.resize(static_cast<std::size_t>(width));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                line[static_cast<std::size_t>(x)] = alpha[static_cast<std::size_t>(y * width + x)];
            }
            boxBlurLine(line, passRadius);
            for (int x = 0; x < width; ++x) {
                alpha[static_cast<std::size_t>(y * width + x)] = line[static_cast<std::size_t>(x)];
            }
        }
        line.resize(static_cast<std::size_t>(height));
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < height; ++y) {
                line[static_cast<std::size_t>(y)] = alpha[static_cast<std::size_t>(y * width + x)];
            }
            boxBlurLine(line, passRadius);
            for (int y = 0; y < height; ++y) {
                alpha[static_cast<std::size_t>(y * width + x)] = line[static_cast<std::size_t>(y)];
            }
        }
    }
    QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int a = qRound(alpha[static_cast<std::size_t>(y * width + x)] * opacity * 255.0);
            // Black has zero colour channels, so this value is already correct for the
            // premultiplied format.
            row[x] = qRgba(0, 0, 0, qBound(0, a, 255));
        }
    }
    return shadow;
}

} // namespace

void AppIconImage::paint(QPainter& painter, qreal size)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // Shadow: the square's silhouette, blurred, 0.04 of the edge lower.
    {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const qreal blur = 0.08 * size;
        const int margin = qCeil(blur * 1.5);
        // Room for the blur on both sides. A size of 128 at ratio 1 gives a blur of 10.24, a
        // margin of 16 and 160 pixels.
        const int pixels = qCeil(size * ratio) + 2 * qCeil(margin * ratio);
        QImage silhouette(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        silhouette.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the silhouette's pixels are read.
            QPainter p(&silhouette);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(qCeil(margin * ratio), qCeil(margin * ratio));
            p.scale(ratio, ratio);
            p.fillPath(roundedSquare(size), Qt::black);
        }
        QImage shadow = shadowImage(silhouette, blur * ratio, 0.14);
        shadow.setDevicePixelRatio(ratio);
        // The margin converted back to painter units, so that the silhouette inside the larger
        // image lands on the icon's origin.
        const qreal offset = qCeil(margin * ratio) / ratio;
        painter.drawImage(QPointF(-offset, -offset + 0.04 * size), shadow);
    }

    // Background: the gradient square and its faint white rim.
    const QPainterPath square = roundedSquare(size);
    QLinearGradient gradient(QPointF(0, 0), QPointF(size, size));
    gradient.setColorAt(0, QColor::fromRgbF(0.04f, 0.20f, 0.34f));
    gradient.setColorAt(1, QColor::fromRgbF(0.02f, 0.43f, 0.55f));
    painter.fillPath(square, gradient);
    // The stroke is centred on the outline, so half its width lies outside the square.
    QPen rim(QColor::fromRgbF(1, 1, 1, 0.18f), 0.025 * size, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter.strokePath(square, rim);

    // Arrow, centred in a frame 0.58 wide and 0.34 high.
    const QRectF frame((size - 0.58 * size) / 2, (size - 0.34 * size) / 2, 0.58 * size, 0.34 * size);
    QPen arrow(QColor::fromRgbF(0.82f, 0.96f, 1.00f), arrowLineWidthRatio * size, Qt::SolidLine, Qt::RoundCap,
               Qt::RoundJoin);
    // For a size of 100 the frame spans 21 to 79 across and 33 to 67 down.
    painter.strokePath(ForwarderGlyph::path(frame), arrow);

    // Dot, a quarter of the edge right of the centre.
    const qreal radius = dotDiameterRatio * size / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.56f, 0.97f, 0.64f));
    painter.drawEllipse(QPointF(size / 2 + 0.25 * size, size / 2), radius, radius);
    painter.restore();
}

QImage AppIconImage::render(int pixels)
{
    // A new QImage has undefined pixels, hence the fill before painting.
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, pixels);
    return image;
}

} // namespace BrevantApp
