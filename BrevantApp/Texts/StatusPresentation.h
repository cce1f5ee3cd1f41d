#pragma once

#include "BrevantCore/Models/ServiceStatus.h"

#include <QString>

namespace BrevantApp {

// How each service status is named: its titles in the sidebar, the status page,
// the tray menu and the settings badge, the names of its symbols and its two longer
// sentences (its colour is StatusTint's). The windows and the tray read only these, so one
// status always reads the same everywhere.
class StatusPresentation {
public:
    static QString summaryTitle(BrevantCore::ServiceStatus status);
    static QString heroTitle(BrevantCore::ServiceStatus status);
    static QString menuTitle(BrevantCore::ServiceStatus status);
    static QString badgeTitle(BrevantCore::ServiceStatus status);
    static QString bigSymbol(BrevantCore::ServiceStatus status);
    static QString menuBarSymbol(BrevantCore::ServiceStatus status);
    static QString heroSubtitle(BrevantCore::ServiceStatus status);
    static QString settingsDescription(BrevantCore::ServiceStatus status);
};

} // namespace BrevantApp
