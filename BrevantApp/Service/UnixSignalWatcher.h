#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <initializer_list>
#include <memory>
#include <vector>

namespace BrevantApp {

// Turns termination signals into a Qt signal on the UI thread, so that a SIGTERM from the
// session or a Ctrl+C quits the way the quit button does and the forwarder is stopped.
// The handler only writes the signal number into a pipe (all it may safely do); a socket
// notifier reads it in the event loop. One instance per process.
class UnixSignalWatcher : public QObject {
    Q_OBJECT

public:
    explicit UnixSignalWatcher(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);
    // Puts the default dispositions back.
    ~UnixSignalWatcher() override;

signals:
    void signalReceived(int signalNumber);

private:
    void readPendingSignals();
    static void handle(int signalNumber);

    std::vector<int> signals_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace BrevantApp
