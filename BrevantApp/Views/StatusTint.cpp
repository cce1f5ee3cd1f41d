/*
 * Maps a service status to its colour; the overload without a palette takes the application's,
 * which affects only the grey of stopped and stopping.
 */
#include "BrevantApp/Views/StatusTint.h"

#include "BrevantApp/Views/ViewStyle.h"

#include <QApplication>

namespace BrevantApp {

using BrevantCore::ServiceStatus;

QColor StatusTint::of(ServiceStatus status)
{
    return of(status, QApplication::palette());
}

QColor StatusTint::of(ServiceStatus status, const QPalette& palette)
{
    // Without a default label, compilers that check enum switches can warn about a status not
    // listed here.
    switch (status) {
    case ServiceStatus::starting:
    case ServiceStatus::checking:
        return ViewStyle::orange();
    case ServiceStatus::running:
        return ViewStyle::green();
    case ServiceStatus::failed:
        return ViewStyle::red();
    case ServiceStatus::stopped:
    case ServiceStatus::stopping:
        break;
    }
    return ViewStyle::secondary(palette);
}

} // namespace BrevantApp
