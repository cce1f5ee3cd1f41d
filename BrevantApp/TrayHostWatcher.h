#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

namespace BrevantApp {

// Tells when the desktop has a tray to show the icon in. A tray host (a panel, an
// AppIndicator extension) may start after Quorel at login, so while there is none the
// watcher asks again every couple of seconds during the first minute, then gives up.
class TrayHostWatcher : public QObject {
    Q_OBJECT

public:
    using Probe = std::function<bool()>;

    // Null probe: QSystemTrayIcon::isSystemTrayAvailable.
    explicit TrayHostWatcher(Probe isAvailable = {},
                             std::chrono::milliseconds interval = std::chrono::seconds(2),
                             std::chrono::milliseconds patience = std::chrono::minutes(1),
                             QObject* parent = nullptr);

    // Emits trayHostAvailable at once when there is a host, else starts polling.
    void start();
    bool isPolling() const { return timer_.isActive(); }

signals:
    // Once at most.
    void trayHostAvailable();

private:
    void poll();

    Probe isAvailable_;
    QTimer timer_;
    int pollsLeft_;
};

} // namespace BrevantApp
