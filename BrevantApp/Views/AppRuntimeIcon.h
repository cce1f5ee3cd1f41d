#pragma once

namespace BrevantApp {

// Gives the application its drawn icon as window icon when it has none yet.
class AppRuntimeIcon {
public:
    // Renders the icon at 512 points and pixel ratio 2 (1024 pixels) and at the small
    // sizes desktops ask for, and installs it with QApplication::setWindowIcon. Leaves an
    // icon that is already set alone, so a second call changes nothing. UI thread only.
    static void install();
};

} // namespace BrevantApp
