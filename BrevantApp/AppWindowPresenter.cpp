#include "BrevantApp/AppWindowPresenter.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace BrevantApp::AppWindowPresenter {

namespace {

// One token at a time: a token is spent by the compositor on first use.
QString& activationToken()
{
    static QString token;
    return token;
}

// Runs an activating call with the pending token in XDG_ACTIVATION_TOKEN, where Qt's
// Wayland window takes it from (and clears it) when it asks the compositor to activate the
// window. Qt only takes it from a window it has already given to the compositor, so the
// token stays pending until one call has used it. Cleared afterwards in any case, so that
// no child process ever inherits it.
void withActivationToken(const std::function<void()>& call)
{
    QString& token = activationToken();
    if (token.isEmpty() || !QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        token.clear();
        call();
        return;
    }
    qputenv("XDG_ACTIVATION_TOKEN", token.toLatin1());
    call();
    if (qEnvironmentVariableIsEmpty("XDG_ACTIVATION_TOKEN")) {
        token.clear();
    }
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

} // namespace

void raiseWindow(QWidget* window)
{
    // A window closed again in the meantime stays closed.
    if (!window || !window->isVisible()) {
        return;
    }
    if (window->isMinimized()) {
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    }
    window->raise();
    withActivationToken([window] { window->activateWindow(); });
}

QString pendingActivationToken()
{
    return activationToken();
}

void showMainWindow(QWidget& window, const QString& token)
{
    activationToken() = token;
    withActivationToken([&window] { window.show(); });
    raiseWindow(&window);
    const QPointer<QWidget> held(&window);
    QTimer::singleShot(120, qApp, [held] { raiseWindow(held); });
    QTimer::singleShot(320, qApp, [held] { raiseWindow(held); });
}

} // namespace BrevantApp::AppWindowPresenter
