#include "BrevantApp/BrevantApplication.h"
#include "BrevantApp/SingleInstance.h"
#include "BrevantApp/UserRuntimeDirectory.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Without any display (a server, an ssh session) the forwarder is still wanted; the
    // window then simply has nowhere to appear.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName("Quorel");
    QGuiApplication::setDesktopFileName("com.norvane.brevant");
    // Quorel lives on in the tray with its window closed; only quitting ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    // Before the model exists: a second launch only hands over to the first and ends.
    BrevantApp::SingleInstance instance(BrevantApp::UserRuntimeDirectory::path());
    switch (instance.claim()) {
    case BrevantApp::SingleInstance::Outcome::handedOver:
        return 0;
    case BrevantApp::SingleInstance::Outcome::unreachable:
        qWarning("Quorel is already running but does not answer");
        return 1;
    case BrevantApp::SingleInstance::Outcome::primary:
    case BrevantApp::SingleInstance::Outcome::unguarded:
        break;
    }

    BrevantApp::BrevantApplication brevant(&instance);
    return QApplication::exec();
}
