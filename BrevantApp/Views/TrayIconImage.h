#pragma once

#include "BrevantCore/Models/ServiceStatus.h"

#include <QIcon>
#include <QImage>

namespace BrevantApp {

// The tray icon: the application's own drawn icon, so that Quorel is recognisable among
// the other tray icons, with the status symbol in its tint on a badge at the lower right
// corner. Made of rendered images only (no icon name), so that a StatusNotifierItem host
// receives the pixels themselves rather than a name that no icon theme has.
class TrayIconImage {
public:
    // The icon at the sizes tray hosts ask for (16 to 64 pixels, and twice that).
    static QIcon icon(BrevantCore::ServiceStatus status);
    // One image, pixels × pixels, transparent around the icon.
    static QImage render(BrevantCore::ServiceStatus status, int pixels);

    // The badge's diameter as a fraction of the edge length.
    static constexpr qreal badgeRatio = 0.58;
};

} // namespace BrevantApp
