#pragma once

#include <string>

namespace QuorelSoak {

// What a long-running Quorel must not accumulate, read from /proc for this process: open
// descriptors, threads, resident memory, and children that exited without being reaped.
struct ProcessFigures {
    int openDescriptors = 0;
    int threads = 0;
    long residentKiB = 0;
    int zombieChildren = 0;
    int liveChildren = 0;

    static ProcessFigures ofThisProcess();
    std::string text() const;
};

} // namespace QuorelSoak
