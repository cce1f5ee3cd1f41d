#include "BrevantApp/MainWindow.h"

#include "BrevantApp/MainWindowMarker.h"
#include "BrevantApp/Views/AppRuntimeIcon.h"
#include "BrevantApp/Views/MainWindowView.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace BrevantApp {

MainWindow::MainWindow(AppViewModel& viewModel, QWidget* parent)
    : QWidget(parent, Qt::Window), content_(new MainWindowView(viewModel, this))
{
    setObjectName(QStringLiteral("mainWindow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    setMinimumSize(minimumWidth, minimumHeight);
    resize(1100, 760);
    new MainWindowMarker(this);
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
