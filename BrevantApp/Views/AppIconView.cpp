/*
 * Paints the application icon in a widget of fixed size.
 */
#include "BrevantApp/Views/AppIconView.h"

#include "BrevantApp/Icons/AppIconImage.h"

#include <QPainter>
#include <QtMath>

namespace BrevantApp {

AppIconView::AppIconView(qreal size, QWidget* parent) : QWidget(parent), size_(size)
{
    // Rounded up to whole pixels: a size of 22.5 gives 23, leaving room for the icon painted at
    // 22.5.
    setFixedSize(qCeil(size), qCeil(size));
}

QSize AppIconView::sizeHint() const
{
    return {qCeil(size_), qCeil(size_)};
}

void AppIconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    AppIconImage::paint(painter, size_);
}

} // namespace BrevantApp
