#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace BrevantApp {

// Opens and raises the main window, for the tray menu, a click on the tray icon and a second
// launch. Window managers may map a window only after show() has returned and may ignore
// the first raise, so the raise is repeated shortly after.
namespace AppWindowPresenter {

inline const QString mainWindowTitle = QStringLiteral("Quorel");

// Shows window, then un-minimises, raises and activates it now and again 0.12 s and 0.32 s
// later. An activation token from the launcher (a second launch's XDG_ACTIVATION_TOKEN)
// goes with the first activation of the shown window, which is what lets a Wayland
// compositor raise a covered window. UI thread only.
void showMainWindow(QWidget& window, const QString& activationToken = {});

// The raise step alone; does nothing when the window is gone or hidden.
void raiseWindow(QWidget* window);

// The token the next activation will carry, empty when none is pending.
QString pendingActivationToken();

} // namespace AppWindowPresenter

} // namespace BrevantApp
