#pragma once

#include "ModelHarness.h"

#include "BrevantApp/AppSection.h"
#include "BrevantApp/Views/MainWindowView.h"
#include "BrevantCore/Models/ServiceStatus.h"

#include <QLabel>
#include <QString>
#include <memory>

class QPushButton;

namespace BrevantAppTest {

// The main window's content on a model on fakes, shown at 1100 × 760 offscreen, with the
// service brought into the states a real controller can leave it in.
class ViewHarness {
public:
    ViewHarness();
    ~ViewHarness();

    BrevantApp::AppViewModel& model() { return models.model(); }
    BrevantApp::MainWindowView& view() { return *view_; }

    // stopped (as after start-up), running (a started forwarder) or failed (a launch that
    // was refused); the other statuses only exist while a controller operation runs.
    void bringInto(BrevantCore::ServiceStatus status);
    void select(BrevantApp::AppSection section);

    template <class T = QLabel> T* find(const QString& objectName) const
    {
        return view_->findChild<T*>(objectName);
    }
    QString labelText(const QString& objectName) const;
    // The push button below root that shows this text, or null.
    static QPushButton* button(QWidget* root, const QString& text);

    ModelHarness models;

private:
    std::unique_ptr<BrevantApp::MainWindowView> view_;
};

} // namespace BrevantAppTest
