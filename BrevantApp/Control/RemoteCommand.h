#pragma once

#include "BrevantApp/Control/CommandLineOptions.h"
#include "BrevantApp/Control/ControlClient.h"

#include <QString>
#include <chrono>
#include <cstdio>

namespace BrevantApp {

// `quorel COMMAND`: sends the command to the running instance of this user and prints what
// it answers. Never starts anything itself. Exit statuses: 0 done, 1 the service failed or
// the instance could not do it, 3 no instance runs ("Quorel is not running"). Quorel runs
// when a live Quorel process holds the instance lock; only that process is talked to, so a
// record that names some other program's socket never gets a command carried out there.
class RemoteCommand {
public:
    static constexpr int notRunningStatus = 3;

    // lockFolder: the private config folder, where the instance records its socket.
    static int run(const CommandLineOptions& options, const QString& lockFolder, std::FILE* out,
                   std::FILE* err, std::chrono::milliseconds timeout);

    // Sends the request to the instance holding the lock in lockFolder. While that instance
    // lives but its socket cannot be reached (not yet listening, or listening again after its
    // socket file was taken away), it is looked for again for up to reachPatience.
    static ControlClient::Result reach(const QString& lockFolder, const ControlProtocol::Request& request,
                                       std::chrono::milliseconds timeout, bool waitForClose);
    static constexpr std::chrono::milliseconds reachPatience{5000};
};

} // namespace BrevantApp
