#pragma once

#include "BrevantCore/Models/ServiceStatus.h"

#include <QColor>
#include <QPalette>

namespace BrevantApp {

// The colour of each service status, the same in the sidebar dot, the status page, the
// settings badge and the tray icon's badge.
class StatusTint {
public:
    // Grey (the palette's secondary colour) for stopped and stopping, orange for starting
    // and checking, green for running, red for failed.
    static QColor of(BrevantCore::ServiceStatus status);
    static QColor of(BrevantCore::ServiceStatus status, const QPalette& palette);
};

} // namespace BrevantApp
