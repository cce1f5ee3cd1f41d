#pragma once

#include "BrevantCore/Models/ServiceStatus.h"

#include <QColor>
#include <QPalette>
#include <QString>

namespace BrevantApp {

// How each service status is shown: its tint, its titles in the sidebar, the status page,
// the tray menu and the settings badge, its symbols and its two longer sentences. The
// windows and the tray read only these, so one status always looks the same everywhere.
class StatusPresentation {
public:
    // Grey (the palette's secondary colour) for stopped and stopping, orange for starting
    // and checking, green for running, red for failed.
    static QColor statusTint(BrevantCore::ServiceStatus status);
    static QColor statusTint(BrevantCore::ServiceStatus status, const QPalette& palette);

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
