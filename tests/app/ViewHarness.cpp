/*
 * Starts a model harness, shows the main window on its model, and lets tests move the service or
 * the selected section and then look up widgets in the result.
 */
#include "ViewHarness.h"

#include <QPushButton>
#include <QTest>
#include <stdexcept>

namespace BrevantAppTest {

using BrevantCore::ServiceStatus;

ViewHarness::ViewHarness()
{
    models.startAndWait();
    view_ = std::make_unique<BrevantApp::MainWindowView>(models.model());
    view_->resize(1100, 760);
    view_->show();
    if (!QTest::qWaitForWindowExposed(view_.get())) {
        qWarning("the main window was not exposed");
    }
}

ViewHarness::~ViewHarness()
{
    // Pending work settles while the window still exists, and the window goes before the models it
    // was built on.
    models.settle();
    view_.reset();
}

void ViewHarness::bringInto(ServiceStatus status)
{
    switch (status) {
    case ServiceStatus::stopped:
        model().stopService();
        break;
    case ServiceStatus::running:
        // A failure set by an earlier request for the failed status would otherwise make this
        // start fail too.
        models.launcher->failure = nullptr;
        model().startService();
        break;
    case ServiceStatus::failed:
        models.launcher->failure = std::make_exception_ptr(std::runtime_error("spawn refused"));
        model().startService();
        break;
    default:
        qFatal("a real controller never reports this status at rest");
    }
    models.settle();
    if (model().state().status() != status) {
        qFatal("the service did not reach the wanted status");
    }
}

void ViewHarness::select(BrevantApp::AppSection section)
{
    model().setSelectedSection(section);
    QCoreApplication::processEvents();
}

QString ViewHarness::labelText(const QString& objectName) const
{
    const QLabel* label = find<QLabel>(objectName);
    // A missing label yields a text that names it, so a comparison fails with the reason instead
    // of dereferencing null.
    return label ? label->text() : QStringLiteral("<no label %1>").arg(objectName);
}

QPushButton* ViewHarness::button(QWidget* root, const QString& text)
{
    for (QPushButton* candidate : root->findChildren<QPushButton*>()) {
        if (candidate->text() == text) {
            return candidate;
        }
    }
    return nullptr;
}

} // namespace BrevantAppTest
