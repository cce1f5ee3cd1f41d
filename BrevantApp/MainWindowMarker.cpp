#include "BrevantApp/MainWindowMarker.h"

#include "BrevantApp/AppWindowPresenter.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace BrevantApp {

MainWindowMarker::MainWindowMarker(QWidget* window) : QObject(window)
{
    window->installEventFilter(this);
    mark(window);
}

void MainWindowMarker::mark(QWidget* window)
{
    if (window->windowTitle() != AppWindowPresenter::mainWindowTitle) {
        window->setWindowTitle(AppWindowPresenter::mainWindowTitle);
    }
    window->setAttribute(Qt::WA_DeleteOnClose, false);
}

bool MainWindowMarker::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::WindowTitleChange) {
        // Later, not inside the event: a title set from within its own change event is
        // not seen by every platform window.
        QPointer<QWidget> window = qobject_cast<QWidget*>(watched);
        QTimer::singleShot(0, this, [window] {
            if (window) {
                mark(window);
            }
        });
    }
    return QObject::eventFilter(watched, event);
}

} // namespace BrevantApp
