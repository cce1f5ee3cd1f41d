#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace BrevantApp {

// One Quorel per user. The first launch holds a lock file and listens on a local socket,
// both in the user's private runtime folder; a later launch finds the lock taken, asks the
// running instance through the socket to show its window, and ends. A lock or a socket
// left behind by a killed instance is taken over: the lock records the holder's process,
// and a lock whose process is gone counts as free.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        // This process is the instance: it holds the lock and listens for later launches.
        primary,
        // Another instance runs and has been asked to show its window.
        handedOver,
        // Another instance holds the lock but did not answer in time.
        unreachable,
        // No private folder or no usable lock: run without the guard rather than not at all.
        unguarded,
    };

    // An empty folder means there is no safe place for the lock.
    explicit SingleInstance(const QString& directory, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Decides which of the outcomes holds. Call once, before anything else is built, so a
    // second launch creates nothing but this.
    Outcome claim(std::chrono::milliseconds answerTimeout = std::chrono::seconds(3));

    QString lockFilePath() const;
    QString serverPath() const;

signals:
    // A later launch asked for the window. The token is the one its launcher gave it
    // (XDG_ACTIVATION_TOKEN), empty when there was none; raising the window with it lets
    // a Wayland compositor bring the window forward.
    void activationRequested(const QString& activationToken);

private:
    bool askRunningInstance(std::chrono::milliseconds timeout);
    void listen();
    void accept();
    void readRequest(QLocalSocket* socket);

    QString directory_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace BrevantApp
