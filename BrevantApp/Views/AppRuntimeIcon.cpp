#include "BrevantApp/Views/AppRuntimeIcon.h"

#include "BrevantApp/Icons/AppIconImage.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>

namespace BrevantApp {

void AppRuntimeIcon::install()
{
    if (!QApplication::windowIcon().isNull()) {
        return;
    }
    QImage large = AppIconImage::render(1024);
    if (large.isNull()) {
        return;
    }
    large.setDevicePixelRatio(2.0);
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(large));
    // Title bars and task switchers ask for small sizes; scaling 1024 down blurs them.
    for (const int pixels : {16, 22, 24, 32, 48, 64, 128, 256}) {
        icon.addPixmap(QPixmap::fromImage(AppIconImage::render(pixels)));
    }
    QApplication::setWindowIcon(icon);
}

} // namespace BrevantApp
