#pragma once

#include <cstring>

namespace BrevantBench {

// The one option every benchmark program takes: --quick for fewer rounds.
struct BenchOptions {
    bool quick = false;

    static BenchOptions parse(int argc, char** argv)
    {
        BenchOptions options;
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--quick") == 0) {
                options.quick = true;
            }
        }
        return options;
    }
    int rounds(int full, int quickRounds) const { return quick ? quickRounds : full; }
};

} // namespace BrevantBench
