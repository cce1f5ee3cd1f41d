#pragma once

#include "BrevantCore/Process/ForwarderMessageLimiter.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace BrevantCore {

// The reading end of a forwarder's standard error. A thread of its own reads it for as long
// as any writer holds it open (socat and the children it forks for connections), so socat
// never stalls on a full pipe and nothing it says reaches the application's own standard
// error. Every line goes through a ForwarderMessageLimiter to the sink; the last error line
// is kept to explain an early exit. The reading thread keeps the object alive until the
// pipe closes, so dropping every other owner is safe.
class ForwarderErrorOutput : public std::enable_shared_from_this<ForwarderErrorOutput> {
public:
    // Receives finished service-log messages ("socat: ..."); called from the reading thread.
    using Sink = std::function<void(const std::string&)>;
    // Longer lines are cut here; socat's own lines are far shorter.
    static constexpr std::size_t lineLimit = 4096;

    // Takes ownership of `readEnd` and starts the reading thread; raises std::system_error
    // when no thread can be started (the descriptor is closed then).
    static std::shared_ptr<ForwarderErrorOutput> start(int readEnd, Sink sink);
    ~ForwarderErrorOutput();
    ForwarderErrorOutput(const ForwarderErrorOutput&) = delete;
    ForwarderErrorOutput& operator=(const ForwarderErrorOutput&) = delete;

    // The last line socat wrote at its error level (" E "), else the last line it wrote;
    // empty when it wrote nothing. Invalid UTF-8 shows as U+FFFD, control characters as
    // visible escapes (DescriptionText::visible).
    std::string lastErrorLine() const;
    // Waits until every writer has closed the pipe, at most `limit`; true when it has.
    bool waitForEnd(std::chrono::milliseconds limit) const;

private:
    ForwarderErrorOutput(int readEnd, Sink sink);
    void run();
    void finishLine(std::string line);
    void deliver(const std::vector<std::string>& messages);

    int fd_;
    Sink sink_;
    ForwarderMessageLimiter limiter_;
    mutable std::mutex mutex_;
    mutable std::condition_variable ended_;
    bool atEnd_ = false;
    std::string lastLine_;
    std::string lastErrorLine_;
};

} // namespace BrevantCore
