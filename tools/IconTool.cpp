// Renders the application icon into the PNG files of the desktop's icon theme:
// quorel_icon_tool <output folder> <size>... writes <folder>/<size>x<size>/apps/com.norvane.brevant.png.
#include "BrevantApp/Views/AppIconView.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: quorel_icon_tool <output folder> <size>...\n");
        return 2;
    }
    const QDir output(arguments.at(1));
    for (qsizetype i = 2; i < arguments.size(); ++i) {
        bool ok = false;
        const int size = arguments.at(i).toInt(&ok);
        if (!ok || size < 16 || size > 1024) {
            std::fprintf(stderr, "not an icon size: %s\n", qPrintable(arguments.at(i)));
            return 2;
        }
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        if (!output.mkpath(folder)) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(output.filePath(folder)));
            return 1;
        }
        const QString file = output.filePath(folder + QStringLiteral("/com.norvane.brevant.png"));
        if (!BrevantApp::AppIconView::render(size).save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
