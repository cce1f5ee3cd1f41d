#pragma once

#include "BrevantApp/Control/ControlServer.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLockFile;

namespace BrevantApp {

// One Quorel per user and configuration, whatever the environment says: the tray
// application and the headless service alike take a lock file in the private config folder
// (a folder only the user controls, shared by every launch that would share the config and
// the log). The instance that holds it listens on the control socket and records the
// socket's path next to the lock, so a later launch or `quorel COMMAND` finds it even with
// another XDG_RUNTIME_DIR. A later desktop launch asks the running instance to show its
// window and ends. A lock whose process is gone (a crash, SIGKILL) is taken over, and so is
// anything at the lock's name that is no lock (a FIFO, a link); the temporary files and the
// sockets that killed instances left are removed by the next one. Without a private folder
// there is no guard, and then Quorel does not run rather than run unguarded. When its
// socket file is taken away (replaced, or its folder removed), the instance listens again
// under a new name and records it.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        // This process is the instance: it holds the lock and listens for commands.
        primary,
        // Another instance runs and has been asked to show its window.
        handedOver,
        // Another instance runs and cannot show a window, or a headless launch met one.
        alreadyRunning,
        // Another instance holds the lock but did not answer in time.
        unreachable,
        // The lock folder is not private or the lock cannot be made: no guard is possible.
        noSafeLock,
    };

    // lockFolder: the private config folder (it must exist). socketFolder: the user's
    // private runtime folder, or empty to keep the socket in lockFolder as well.
    SingleInstance(const QString& lockFolder, const QString& socketFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Decides which of the outcomes holds. Call once, before anything else is built, so a
    // second launch creates nothing but this. With askToShow false (the headless service)
    // a running instance is only reported, never asked for its window.
    Outcome claim(std::chrono::milliseconds answerTimeout = std::chrono::seconds(3), bool askToShow = true);
    // Why the last claim did not make this the instance, for the user.
    QString failureText() const { return failureText_; }

    // Answers the control commands other than show (which emits activationRequested).
    void setCommandHandler(ControlServer::Handler handler) { handler_ = std::move(handler); }
    // The headless service has no window: show is answered with an error.
    void setShowsWindow(bool showsWindow) { showsWindow_ = showsWindow; }
    // Whether the instance is on its way out; show is then answered with that, so that a
    // later launch waits for the lock instead of handing over to an ending instance.
    void setQuittingCheck(std::function<bool()> isQuitting) { isQuitting_ = std::move(isQuitting); }

    QString lockFilePath() const;
    QString recordPath() const;
    // The socket this instance listens on (once primary).
    QString serverPath() const;
    ControlServer* server() const { return server_.get(); }

    // The socket of the instance holding the lock in lockFolder, as it recorded it; empty
    // when there is no record (or what is there is not a plain file of this user).
    static QString recordedSocketPath(const QString& lockFolder);
    // The pid of the running Quorel that holds the lock in lockFolder; nothing when the lock
    // is missing, names no live process, or names a process that is not Quorel.
    static std::optional<qint64> liveLockHolder(const QString& lockFolder);
    static QString recordFileName() { return QStringLiteral("quorel.instance"); }

signals:
    // A later launch or `quorel show` asked for the window. The token is the one its
    // launcher gave it (XDG_ACTIVATION_TOKEN), empty when there was none; raising the window
    // with it lets a Wayland compositor bring the window forward.
    void activationRequested(const QString& activationToken);

private:
    enum class Answer { shown, cannotShow, quitting, none };
    Answer askRunningInstance(qint64 holder, std::chrono::milliseconds timeout);
    bool clearOddLock();
    bool isAbandonedLock() const;
    QString lockFailure() const;
    void removeLeftovers();
    void listen();
    void listenAgain();
    void writeRecord();
    static QString socketPathIn(const QString& folder, int generation);
    void handle(const ControlProtocol::Request& request, const ControlServer::Respond& respond);

    QString lockFolder_;
    QString socketFolder_;
    QString serverPath_;
    int generation_ = 0;
    bool listenFailureReported_ = false;
    QString failureText_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<ControlServer> server_;
    ControlServer::Handler handler_;
    bool showsWindow_ = true;
    std::function<bool()> isQuitting_;
};

} // namespace BrevantApp
