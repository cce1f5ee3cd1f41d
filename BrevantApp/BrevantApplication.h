#pragma once

#include "BrevantApp/AppViewModel.h"
#include "BrevantApp/UnixSignalWatcher.h"

#include <QObject>
#include <memory>

namespace BrevantApp {

// The running application: owns the one model for the life of the process and quits through
// it, whether the user asks or the session sends SIGTERM, SIGINT or SIGHUP, so that the
// forwarder is stopped before the process ends. Runs without a display or tray as well.
class BrevantApplication : public QObject {
    Q_OBJECT

public:
    explicit BrevantApplication(QObject* parent = nullptr);
    ~BrevantApplication() override;

    AppViewModel& viewModel() { return *viewModel_; }

private:
    // Before the model: a signal during start-up already quits properly.
    std::unique_ptr<UnixSignalWatcher> signalWatcher_;
    std::unique_ptr<AppViewModel> viewModel_;
};

} // namespace BrevantApp
