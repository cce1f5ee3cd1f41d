/*
 * Chooses the concrete parts the application runs with: the service runtime, the login entry's
 * manager and the icon that notifications carry. The functions keep no state between calls, and
 * what they build belongs to the caller. makeService() gets its icon from notificationIcon(),
 * while the login entry is made apart from the service.
 */
#include "BrevantApp/AppComposition.h"

#include "BrevantApp/Icons/AppIconImage.h"
#include "BrevantApp/Notify/DBusDesktopNotifier.h"
#include "BrevantApp/Service/RuntimeBuilder.h"
#include "BrevantApp/Service/ServiceRuntime.h"
#include "BrevantCore/LaunchAgent/LaunchAgentManager.h"
#include "BrevantCore/Logging/LogLineMirror.h"
#include "BrevantCore/Process/KernelListenerProbe.h"
#include "BrevantCore/Process/LsofListenerProbe.h"

#include <QImage>

namespace BrevantApp {

using namespace BrevantCore;

std::unique_ptr<ServiceRuntime> AppComposition::makeService(const AppLocations& locations,
                                                            std::shared_ptr<LogLineMirror> logMirror)
{
    RuntimeBuilder builder(locations);
    builder.controller().withLogMirror(std::move(logMirror));
    builder.withNotificationIcon(notificationIcon());
    // Status is answered on the UI thread with a probe of its own: the controller's runs on
    // the controller's thread.
    builder.withStatusProbe(
        std::make_shared<KernelListenerProbe>(std::make_shared<LsofListenerProbe>(locations.lsofExecutable)));
    return builder.build();
}

NotificationIcon AppComposition::notificationIcon()
{
    // RGBA8888 fixes the byte order as red, green, blue, alpha on every platform, at 4 bytes a
    // pixel: a row of 64 pixels takes 256 bytes.
    const QImage image =
        AppIconImage::render(notificationIconPixels).convertToFormat(QImage::Format_RGBA8888);
    NotificationIcon icon;
    icon.width = image.width();
    icon.height = image.height();
    icon.rowStride = static_cast<int>(image.bytesPerLine());
    // Copies the pixels, since image and its buffer are gone once this function returns.
    icon.rgba = QByteArray(reinterpret_cast<const char*>(image.constBits()),
                           static_cast<qsizetype>(image.sizeInBytes()));
    return icon;
}

std::shared_ptr<LaunchAgentManager> AppComposition::makeLaunchAgentManager(const AppLocations& locations)
{
    return std::make_shared<LaunchAgentManager>(locations.autostartDirectory,
                                                LaunchAgentManager::defaultLabel,
                                                [] { return AppLocations::runningExecutable(); });
}

} // namespace BrevantApp
