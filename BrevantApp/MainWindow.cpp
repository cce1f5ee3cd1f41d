#include "BrevantApp/MainWindow.h"

#include "BrevantApp/AppViewModel.h"
#include "BrevantApp/Service/ConnectionRefresher.h"

#include "BrevantApp/MainWindowMarker.h"
#include "BrevantApp/Views/AppRuntimeIcon.h"
#include "BrevantApp/Views/MainWindowView.h"

#include <QCloseEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace BrevantApp {

MainWindow::MainWindow(AppViewModel& viewModel, QWidget* parent)
    : QWidget(parent, Qt::Window), content_(new MainWindowView(viewModel, this))
{
    setObjectName(QStringLiteral("mainWindow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    fitToScreen();
    // At least as high as the tallest page wants, so no page starts out scrolling.
    const QSize room = roomForContent();
    const int wanted = qMax(defaultHeight, content_->sizeHint().height());
    resize(qMin(defaultWidth, room.width()), qMin(wanted, room.height()));
    new MainWindowMarker(this);
    new ConnectionRefresher(viewModel.channel(), this);
}

QSize MainWindow::frameAllowance() const
{
    const QSize measured = frameGeometry().size() - geometry().size();
    if (frameKnown_ || measured.width() > 0 || measured.height() > 0) {
        return measured;
    }
    // Before the window manager has framed it: a usual title bar and border.
    return {2 * guessedBorder, guessedTitleBar + guessedBorder};
}

QSize MainWindow::roomForContent() const
{
    return screen()->availableGeometry().size() - frameAllowance();
}

void MainWindow::fitToScreen()
{
    QScreen* current = screen();
    const QSize room = roomForContent();
    setMinimumSize(qMin(minimumWidth, room.width()), qMin(minimumHeight, room.height()));
    // A panel appearing, or the window moving to another screen, changes the room.
    disconnect(screenConnection_);
    screenConnection_ = connect(current, &QScreen::availableGeometryChanged, this, &MainWindow::fitToScreen);
}

bool MainWindow::event(QEvent* event)
{
    if (event->type() == QEvent::ScreenChangeInternal) {
        fitToScreen();
    }
    return QWidget::event(event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Accepting a close hides a top-level widget; without WA_DeleteOnClose it stays alive.
    event->accept();
}

void MainWindow::showEvent(QShowEvent* event)
{
    AppRuntimeIcon::install();
    QWidget::showEvent(event);
    // The window manager tells the frame's size only after the window is mapped: check
    // then that the framed window fits, and once more for a slow window manager.
    QTimer::singleShot(100, this, &MainWindow::keepFrameOnScreen);
    QTimer::singleShot(600, this, &MainWindow::keepFrameOnScreen);
}

void MainWindow::keepFrameOnScreen()
{
    if (!isVisible() || isMaximized() || isFullScreen()) {
        return;
    }
    // Mapped a while ago: what is measured now is the frame, none included (offscreen, a
    // window manager that draws none).
    frameKnown_ = true;
    fitToScreen();
    const QRect room = screen()->availableGeometry();
    const QSize frame = frameAllowance();
    const QSize fitting = size().boundedTo(room.size() - frame);
    if (fitting != size()) {
        resize(fitting);
    }
    // The whole frame inside the available area, title bar included.
    QRect framed = frameGeometry();
    framed.moveLeft(qBound(room.left(), framed.left(), qMax(room.left(), room.right() - framed.width() + 1)));
    framed.moveTop(qBound(room.top(), framed.top(), qMax(room.top(), room.bottom() - framed.height() + 1)));
    if (framed.topLeft() != frameGeometry().topLeft()) {
        move(framed.topLeft());
    }
}

} // namespace BrevantApp
