#pragma once

#include <QObject>
#include <QTimer>

namespace BrevantApp {

class ServiceChannel;

// While the main window is visible, re-reads who listens and how many connections are open
// every two seconds, on the controller's thread like any other operation, and applies the
// snapshot; a hidden window costs nothing beyond the snapshots the service takes anyway.
// Watches the visibility of the widget it is given. UI thread only.
class ConnectionRefresher : public QObject {
    Q_OBJECT

public:
    static constexpr int intervalMilliseconds = 2000;

    ConnectionRefresher(ServiceChannel& channel, QObject* window);

    bool isActive() const { return timer_.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    ServiceChannel& channel_;
    QTimer timer_;
    // One refresh at a time: a slow controller (a lookup in flight) gets no pile of them.
    bool inFlight_ = false;
};

} // namespace BrevantApp
