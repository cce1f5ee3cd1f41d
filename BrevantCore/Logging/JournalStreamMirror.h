#pragma once

#include "BrevantCore/Logging/LogLineMirror.h"

#include <memory>
#include <string>
#include <string_view>

namespace BrevantCore {

// Sends every service log message to the journal through the stream systemd connected to
// our standard error, each line with the syslog priority the journal reads from a "<N>"
// prefix: <3> for "ERROR: …", <4> for "WARNING: …", <6> for the rest, so
// `journalctl -p warning` finds the warnings. The journal stamps lines itself, so the log's
// own time stamp is left out. A journal too busy to take a line at once loses that line
// rather than hold up the service.
class JournalStreamMirror : public LogLineMirror {
public:
    // Sends to descriptor, a stream socket (standard error in the service).
    explicit JournalStreamMirror(int descriptor);

    // A mirror on standard error when JOURNAL_STREAM names the very stream standard error
    // is (its "device:inode"), as systemd sets it for a service whose output goes to the
    // journal; nothing otherwise (run from a terminal, or output redirected elsewhere).
    static std::unique_ptr<JournalStreamMirror> forStandardError();
    // Whether journalStream ("device:inode") names the file open at descriptor.
    static bool namesDescriptor(std::string_view journalStream, int descriptor);

    // "<3>ERROR: …\n" and so on: each line of message with the priority of the message.
    static std::string journalText(std::string_view message);

    void mirror(std::string_view message) noexcept override;

private:
    int descriptor_;
};

} // namespace BrevantCore
