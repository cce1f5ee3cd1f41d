#pragma once

#include "BrevantCore/Process/ForwarderErrorOutput.h"
#include "BrevantCore/Process/SocatProcessLaunching.h"

#include <chrono>
#include <memory>

namespace BrevantCore {

// Launches the forwarder as a direct child with posix_spawn and returns only once it serves:
// it waits until the child listens on the port or exits, at most `startWait`. The
// child inherits standard input and output, the environment and the working folder, and no
// other descriptor; its standard error is read all the time by a ForwarderErrorOutput whose
// lines go to `messageSink` (nothing of it reaches the application's own standard error).
class PosixSocatProcessLauncher final : public SocatProcessLaunching {
public:
    // socat listens within a few milliseconds here; the bound leaves room for a loaded
    // machine and a listen host that must be looked up first.
    static constexpr std::chrono::milliseconds defaultStartWait{2000};
    // One look at the child's listening socket costs a tenth of a millisecond, so the start
    // is noticed within a millisecond of socat listening.
    static constexpr std::chrono::milliseconds pollPause{1};

    explicit PosixSocatProcessLauncher(ForwarderErrorOutput::Sink messageSink = {},
                                       std::chrono::milliseconds startWait = defaultStartWait);

    // Raises the platform's launch error, SocatManagerError::processExitedAtStart when the
    // child ends before it listens (with its exit status and last error line), and
    // SocatManagerError::processNotListening when it still does not listen after the wait
    // (the child is then terminated).
    std::shared_ptr<SocatProcess> launch(const SocatCommand& command) override;

private:
    ForwarderErrorOutput::Sink messageSink_;
    std::chrono::milliseconds startWait_;
};

} // namespace BrevantCore
