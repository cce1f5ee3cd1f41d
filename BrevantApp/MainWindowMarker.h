#pragma once

#include <QObject>

class QWidget;

namespace BrevantApp {

// Keeps a window recognisable as the main window: each time it is shown or retitled, it
// puts the title "Quorel" back (the name the desktop shows for it) and makes sure closing
// only hides it, so the same window with its state can be shown again.
class MainWindowMarker : public QObject {
    Q_OBJECT

public:
    // Watches window, and is owned by it.
    explicit MainWindowMarker(QWidget* window);

    static void mark(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace BrevantApp
