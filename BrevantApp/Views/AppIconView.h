#pragma once

#include <QImage>
#include <QWidget>

class QPainter;

namespace BrevantApp {

// The application's icon, drawn rather than loaded: a rounded square with a blue gradient,
// the light forwarding arrow and a small green dot. Shown in the sidebar header, rendered
// into the window icon at start-up and into the PNG files of the desktop entry.
class AppIconView : public QWidget {
    Q_OBJECT

public:
    explicit AppIconView(qreal size, QWidget* parent = nullptr);

    qreal iconSize() const { return size_; }
    QSize sizeHint() const override;

    // The icon with edge `size`, its top-left corner at the painter's origin.
    static void paintIcon(QPainter& painter, qreal size);
    // The icon filling a transparent square image of pixels × pixels.
    static QImage render(int pixels);

    // Measures of the drawing, as fractions of the edge length.
    static constexpr qreal cornerRadiusRatio = 0.22;
    static constexpr qreal arrowLineWidthRatio = 0.095;
    static constexpr qreal dotDiameterRatio = 0.16;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal size_;
};

} // namespace BrevantApp
