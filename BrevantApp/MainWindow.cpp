#include "BrevantApp/MainWindow.h"

#include "BrevantApp/AppViewModel.h"
#include "BrevantApp/ConnectionRefresher.h"

#include "BrevantApp/MainWindowMarker.h"
#include "BrevantApp/Views/AppRuntimeIcon.h"
#include "BrevantApp/Views/MainWindowView.h"

#include <QCloseEvent>
#include <QScreen>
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
    const QSize room = screen()->availableGeometry().size();
    resize(qMin(defaultWidth, room.width()), qMin(defaultHeight, room.height()));
    new MainWindowMarker(this);
    new ConnectionRefresher(viewModel.queue(), viewModel.state(), this);
}

void MainWindow::fitToScreen()
{
    QScreen* current = screen();
    const QSize room = current->availableGeometry().size();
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
}

} // namespace BrevantApp
