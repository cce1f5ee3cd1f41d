#include "BrevantApp/BrevantApplication.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName("Quorel");
    QGuiApplication::setDesktopFileName("com.norvane.brevant");
    // Quorel lives on in the tray with its window closed; only quitting ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    BrevantApp::BrevantApplication brevant;
    return QApplication::exec();
}
