/*
 * Asks a probe for a tray host, at once in start and then on a timer, until it says yes or the
 * polls run out.
 */
#include "BrevantApp/TrayHostWatcher.h"

#include <QSystemTrayIcon>

namespace BrevantApp {

// The defaults give 60000 / 2000 = 30 polls; a remainder is dropped.
TrayHostWatcher::TrayHostWatcher(Probe isAvailable, std::chrono::milliseconds interval,
                                 std::chrono::milliseconds patience, QObject* parent)
    : QObject(parent),
      isAvailable_(isAvailable ? std::move(isAvailable) : Probe(&QSystemTrayIcon::isSystemTrayAvailable)),
      pollsLeft_(int(patience / interval))
{
    timer_.setInterval(interval);
    connect(&timer_, &QTimer::timeout, this, &TrayHostWatcher::poll);
}

void TrayHostWatcher::start()
{
    if (isAvailable_()) {
        emit trayHostAvailable();
        return;
    }
    if (pollsLeft_ > 0) {
        timer_.start();
    }
}

void TrayHostWatcher::poll()
{
    --pollsLeft_;
    if (isAvailable_()) {
        // Stopped before the signal, so a receiver already sees isPolling return false.
        timer_.stop();
        emit trayHostAvailable();
    } else if (pollsLeft_ <= 0) {
        timer_.stop();
    }
}

} // namespace BrevantApp
