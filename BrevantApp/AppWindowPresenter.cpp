#include "BrevantApp/AppWindowPresenter.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace BrevantApp::AppWindowPresenter {

namespace {

// Top-level widgets in the order their windows were created. QApplication's own list has
// no defined order; widgets that never had a window come last, in the order Qt keeps them.
QWidgetList orderedTopLevelWidgets()
{
    QWidgetList widgets = QApplication::topLevelWidgets();
    const QWindowList windows = QGuiApplication::topLevelWindows();
    const auto rank = [&windows](const QWidget* widget) {
        const qsizetype index = widget->windowHandle() ? windows.indexOf(widget->windowHandle()) : -1;
        return index < 0 ? windows.size() : index;
    };
    std::stable_sort(widgets.begin(), widgets.end(),
                     [&rank](const QWidget* a, const QWidget* b) { return rank(a) < rank(b); });
    return widgets;
}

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

bool isRegularWindow(const QWidget* widget)
{
    if (!widget || !widget->isWindow() || qobject_cast<const QMenu*>(widget)) {
        return false;
    }
    const Qt::WindowType type = widget->windowType();
    if (type != Qt::Window && type != Qt::Dialog) {
        return false;
    }
    // The XEmbed tray icon is a frameless, focus-less window of its own.
    if (widget->inherits("QSystemTrayIconSys") ||
        widget->windowFlags().testAnyFlags(Qt::WindowDoesNotAcceptFocus | Qt::BypassWindowManagerHint |
                                           Qt::X11BypassWindowManagerHint)) {
        return false;
    }
    return widget->isEnabled();
}

QWidget* mainWindow()
{
    const QWidgetList widgets = orderedTopLevelWidgets();
    for (QWidget* widget : widgets) {
        if (widget->isWindow() && widget->windowTitle() == mainWindowTitle) {
            return widget;
        }
    }
    for (QWidget* widget : widgets) {
        if (isRegularWindow(widget)) {
            return widget;
        }
    }
    return nullptr;
}

void raiseMainWindow()
{
    QWidget* window = mainWindow();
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

void showMainWindow(const std::function<void()>& openWindow, const QString& token)
{
    activationToken() = token;
    if (openWindow) {
        withActivationToken(openWindow);
    }
    raiseMainWindow();
    QTimer::singleShot(120, qApp, &raiseMainWindow);
    QTimer::singleShot(320, qApp, &raiseMainWindow);
}

} // namespace BrevantApp::AppWindowPresenter
