/*
 * Applies the rules of ServiceControls to registered push buttons and menu entries. Each
 * registration and each change of the service state runs update(), which recomputes everything
 * from the current status.
 */
#include "BrevantApp/Views/ServiceControlButtons.h"

#include "BrevantApp/Service/ServiceState.h"
#include "BrevantApp/Views/ButtonStyle.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

namespace BrevantApp {

ServiceControlButtons::ServiceControlButtons(ServiceState& state, QObject* parent)
    : QObject(parent), state_(state)
{
    connect(&state_, &ServiceState::changed, this, &ServiceControlButtons::update);
}

void ServiceControlButtons::add(ServiceControls::Action action, QPushButton* button)
{
    // One button is kept per action; adding another for the same action replaces it.
    buttons_[action] = button;
    // Gives the new button its correct state at once, without waiting for the next change.
    update();
}

void ServiceControlButtons::add(ServiceControls::Action action, QAction* entry, QMenu* menu)
{
    entries_[action] = entry;
    menu_ = menu;
    update();
}

void ServiceControlButtons::update()
{
    const ServiceControls controls(state_.status());
    const auto primary = controls.primary();
    for (const auto& [action, button] : buttons_) {
        // An empty reason means the action is allowed, and it also clears the tool tip.
        const QString reason = controls.disabledReason(action);
        button->setEnabled(reason.isEmpty());
        button->setToolTip(reason);
        ButtonStyle::setProminent(button, primary == action);
    }
    // Stays null when the primary action has no entry here, which removes the menu's earlier
    // default.
    QAction* defaultEntry = nullptr;
    for (const auto& [action, entry] : entries_) {
        const QString reason = controls.disabledReason(action);
        entry->setEnabled(reason.isEmpty());
        entry->setToolTip(reason.isEmpty() ? entry->text() : reason);
        if (primary == action) {
            defaultEntry = entry;
        }
    }
    if (menu_) {
        menu_->setDefaultAction(defaultEntry);
    }
}

} // namespace BrevantApp
