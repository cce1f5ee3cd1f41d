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
//
// The application catches the signals for its whole life (catchForLife), first thing in
// main: a signal that comes while the instance lock is claimed, the display is opened or the
// service is built waits in the pipe and quits once the watcher reads it, and one that comes
// while the application is already ending finds the handler still there instead of the
// default action that would end the process with the signal.
class UnixSignalWatcher : public QObject {
    Q_OBJECT

public:
    explicit UnixSignalWatcher(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);
    // Puts the default dispositions back, unless the signals are caught for life.
    ~UnixSignalWatcher() override;

    // Installs the handler for the signals now, before any event loop exists, and keeps it
    // until the process ends. Async-signal-safe to receive from then on.
    static void catchForLife(std::initializer_list<int> signalNumbers);
    // Whether a caught signal waits in the pipe, not yet read by a watcher.
    static bool hasPendingSignal();

signals:
    void signalReceived(int signalNumber);

private:
    void readPendingSignals();
    static void install(const std::vector<int>& signalNumbers);
    static void handle(int signalNumber);

    std::vector<int> signals_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace BrevantApp
