// Renders the application icon into the files of the desktop's icon theme:
// quorel_icon_tool <output folder> <size|scalable>... writes
// <folder>/<size>x<size>/apps/com.norvane.brevant.png for each size, and
// <folder>/scalable/apps/com.norvane.brevant.svg for "scalable".
#include "BrevantApp/Icons/AppIconImage.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <cstdio>

namespace {

const QString iconFile = QStringLiteral("com.norvane.brevant");

// The same drawing as the PNGs, as vectors; only the soft shadow is an embedded bitmap,
// drawn at the edge the desktop is most likely to scale from.
bool writeScalable(const QString& file)
{
    constexpr int edge = 256;
    QSvgGenerator generator;
    generator.setFileName(file);
    generator.setSize(QSize(edge, edge));
    generator.setViewBox(QRect(0, 0, edge, edge));
    generator.setTitle(QStringLiteral("Quorel"));
    QPainter painter;
    if (!painter.begin(&generator)) {
        return false;
    }
    BrevantApp::AppIconImage::paint(painter, edge);
    return painter.end();
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: quorel_icon_tool <output folder> <size|scalable>...\n");
        return 2;
    }
    const QDir output(arguments.at(1));
    for (qsizetype i = 2; i < arguments.size(); ++i) {
        const bool scalable = arguments.at(i) == QLatin1String("scalable");
        bool ok = scalable;
        const int size = scalable ? 0 : arguments.at(i).toInt(&ok);
        if (!ok || (!scalable && (size < 16 || size > 1024))) {
            std::fprintf(stderr, "not an icon size: %s\n", qPrintable(arguments.at(i)));
            return 2;
        }
        const QString folder =
            scalable ? QStringLiteral("scalable/apps") : QStringLiteral("%1x%1/apps").arg(size);
        if (!output.mkpath(folder)) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(output.filePath(folder)));
            return 1;
        }
        const QString file =
            output.filePath(folder + QLatin1Char('/') + iconFile + (scalable ? ".svg" : ".png"));
        const bool written =
            scalable ? writeScalable(file) : BrevantApp::AppIconImage::render(size).save(file, "PNG");
        if (!written) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
