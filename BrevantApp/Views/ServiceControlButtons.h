#pragma once

#include "BrevantApp/Texts/ServiceControls.h"

#include <QObject>
#include <map>

class QAction;
class QMenu;
class QPushButton;

namespace BrevantApp {

class ServiceState;

// Keeps a set of service buttons (or tray menu entries) in step with the service status:
// each is enabled only when it can act, a disabled one says why in its tool tip, and the
// prominent look (or a menu's default entry) sits on the action that makes sense now.
class ServiceControlButtons : public QObject {
    Q_OBJECT

public:
    explicit ServiceControlButtons(ServiceState& state, QObject* parent = nullptr);

    void add(ServiceControls::Action action, QPushButton* button);
    // menu: where the entry is, so its default entry can follow the primary action.
    void add(ServiceControls::Action action, QAction* entry, QMenu* menu);

    // Redraws from the service status; called on every change of it.
    void update();

private:
    ServiceState& state_;
    std::map<ServiceControls::Action, QPushButton*> buttons_;
    std::map<ServiceControls::Action, QAction*> entries_;
    QMenu* menu_ = nullptr;
};

} // namespace BrevantApp
