#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace BrevantApp {

// Finds, opens and raises the main window, for the tray menu, a click on the tray icon
// and a second launch. Window managers may map a window only after show() has returned
// and may ignore the first raise, so the raise is repeated shortly after.
namespace AppWindowPresenter {

inline const QString mainWindowTitle = QStringLiteral("Quorel");

// Calls openWindow (which shows the window), then un-minimises, raises and activates the
// main window now and again 0.12 s and 0.32 s later. An activation token from the launcher
// (a second launch's XDG_ACTIVATION_TOKEN) goes with the first activation of the shown
// window, which is what lets a Wayland compositor raise a covered window. UI thread only.
void showMainWindow(const std::function<void()>& openWindow, const QString& activationToken = {});

// The raise step alone; does nothing when there is no main window or it is hidden.
void raiseMainWindow();

// The token the next activation will carry, empty when none is pending.
QString pendingActivationToken();

// The top-level window titled "Quorel"; else the first regular application window in the
// order the windows were created (never a menu, a tool tip or the tray icon's own
// window); else null.
QWidget* mainWindow();

// Whether a top-level widget is a window the user can work in.
bool isRegularWindow(const QWidget* widget);

} // namespace AppWindowPresenter

} // namespace BrevantApp
