#include "BrevantCore/Process/ForwarderErrorOutput.h"

#include "BrevantCore/Support/DescriptionText.h"
#include "BrevantCore/Support/Utf8Decoder.h"

#include <cerrno>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace BrevantCore {

std::shared_ptr<ForwarderErrorOutput> ForwarderErrorOutput::start(int readEnd, Sink sink)
{
    std::shared_ptr<ForwarderErrorOutput> output(new ForwarderErrorOutput(readEnd, std::move(sink)));
    // The thread owns a reference until the pipe closes; a failure to start closes the
    // descriptor through the destructor.
    std::thread([output] { output->run(); }).detach();
    return output;
}

ForwarderErrorOutput::ForwarderErrorOutput(int readEnd, Sink sink) : fd_(readEnd), sink_(std::move(sink)) {}

ForwarderErrorOutput::~ForwarderErrorOutput()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::string ForwarderErrorOutput::lastErrorLine() const
{
    std::lock_guard lock(mutex_);
    return lastErrorLine_.empty() ? lastLine_ : lastErrorLine_;
}

bool ForwarderErrorOutput::waitForEnd(std::chrono::milliseconds limit) const
{
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, limit, [this] { return atEnd_; });
}

void ForwarderErrorOutput::run()
{
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(fd_, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        pending.append(buffer, static_cast<std::size_t>(count));
        std::size_t start = 0;
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', start)) {
            finishLine(pending.substr(start, end - start));
            start = end + 1;
        }
        pending.erase(0, start);
        while (pending.size() >= lineLimit) {
            finishLine(pending.substr(0, lineLimit));
            pending.erase(0, lineLimit);
        }
    }
    if (!pending.empty()) {
        finishLine(pending);
    }
    deliver(limiter_.flush());
    std::lock_guard lock(mutex_);
    atEnd_ = true;
    ended_.notify_all();
}

void ForwarderErrorOutput::finishLine(std::string line)
{
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (line.empty()) {
        return;
    }
    // A line is one log line: what socat repeats of a peer's or a name's bytes must neither
    // break it nor reach a terminal as escape sequences.
    line = DescriptionText::visible(Utf8Decoder::repaired(line));
    {
        std::lock_guard lock(mutex_);
        lastLine_ = line;
        // socat writes "<date> <time> socat[<pid>] E <message>" for errors.
        if (line.find("] E ") != std::string::npos) {
            lastErrorLine_ = line;
        }
    }
    deliver(limiter_.admit(line, ForwarderMessageLimiter::Clock::now()));
}

void ForwarderErrorOutput::deliver(const std::vector<std::string>& messages)
{
    if (!sink_) {
        return;
    }
    for (const auto& message : messages) {
        try {
            sink_(message);
        } catch (...) {
            // A message that cannot be logged is dropped; the pipe must go on being read.
        }
    }
}

} // namespace BrevantCore
