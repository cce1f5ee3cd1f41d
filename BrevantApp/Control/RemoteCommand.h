#pragma once

#include "BrevantApp/Control/CommandLineOptions.h"

#include <QString>
#include <chrono>
#include <cstdio>

namespace BrevantApp {

// `quorel COMMAND`: sends the command to the running instance of this user and prints what
// it answers. Never starts anything itself. Exit statuses: 0 done, 1 the service failed or
// the instance could not do it, 3 no instance runs ("Quorel is not running").
class RemoteCommand {
public:
    static constexpr int notRunningStatus = 3;

    // lockFolder: the private config folder, where the instance records its socket.
    static int run(const CommandLineOptions& options, const QString& lockFolder, std::FILE* out,
                   std::FILE* err, std::chrono::milliseconds timeout);
};

} // namespace BrevantApp
