/*
 * Checks whether two listen addresses, each a host and a port, would claim the same place, running
 * every pair in both directions.
 */
#include "BrevantCore/Models/ListenAddressOverlap.h"

#include <gtest/gtest.h>

namespace {

using BrevantCore::ListenAddressOverlap;

struct OverlapCase {
    const char* hostA;
    std::int64_t portA;
    const char* hostB;
    std::int64_t portB;
    bool overlaps;
};

TEST(ListenAddressOverlap, FollowsTheListenHostRules)
{
    const OverlapCase cases[] = {
        {"127.0.0.1", 18082, "127.0.0.1", 18082, true},
        {"127.0.0.1", 18082, "127.0.0.1", 18083, false},
        {"127.0.0.1", 18082, "localhost", 18082, true},
        {"LocalHost.", 18082, "127.0.0.1", 18082, true},
        {"127.0.0.1", 18082, "::ffff:127.0.0.1", 18082, true},
        {"127.0.0.1", 18082, "127.0.0.2", 18082, false},
        {"::1", 18082, "0:0::1", 18082, true},
        {"[::1]", 18082, "::1", 18082, true},
        {"::1", 18082, "127.0.0.1", 18082, false},
        {"0.0.0.0", 18082, "192.0.2.7", 18082, true},
        {"192.0.2.7", 18082, "::", 18082, true},
        {"::ffff:0.0.0.0", 18082, "nas.local", 18082, true},
        {"0.0.0.0", 18082, "0.0.0.0", 18083, false},
        {"NAS.local", 18082, "nas.local", 18082, true},
        {"nas.local", 18082, "backup.local", 18082, false},
        {" 127.0.0.1 ", 18082, "127.0.0.1", 18082, true},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(ListenAddressOverlap::between(row.hostA, row.portA, row.hostB, row.portB), row.overlaps)
            << row.hostA << ":" << row.portA << " vs " << row.hostB << ":" << row.portB;
        // The answer must not depend on which address comes first.
        EXPECT_EQ(ListenAddressOverlap::between(row.hostB, row.portB, row.hostA, row.portA), row.overlaps)
            << "reversed: " << row.hostA << " vs " << row.hostB;
    }
}

} // namespace
