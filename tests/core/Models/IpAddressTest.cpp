// Spellings of one address, as configs, discovery answers and socket tables write them.

#include "BrevantCore/Models/IpAddress.h"

#include <gtest/gtest.h>

namespace {

using BrevantCore::IpAddress;

TEST(IpAddressForms, SpellingsOfOneAddressCompareEqual)
{
    struct Case {
        std::string a;
        std::string b;
        bool same;
    };
    // An IPv4 address mapped into IPv6 equals its plain form, but the two loopback addresses
    // differ, and so do the two unspecified ones.
    const Case cases[] = {
        {"127.0.0.1", "::ffff:127.0.0.1", true},
        {"::1", "0:0::1", true},
        {"[::1]", "::1", true},
        {"127.0.0.1", "::1", false},
        {"0.0.0.0", "::", false},
        {"::ffff:0.0.0.0", "0.0.0.0", true},
    };
    for (const auto& c : cases) {
        const auto a = IpAddress::parse(c.a);
        const auto b = IpAddress::parse(c.b);
        // Both must parse before the optionals are dereferenced below.
        ASSERT_TRUE(a && b) << c.a << " " << c.b;
        EXPECT_EQ(a->sameAddress(*b), c.same) << c.a << " " << c.b;
    }
    // Names, shortened IPv4, brackets around IPv4 and zone suffixes are all refused.
    for (const auto* text : {"localhost", "127.1", "[127.0.0.1]", "", "1.2.3.4.5", "::1%lo"}) {
        EXPECT_FALSE(IpAddress::parse(text)) << text;
    }
    // unmapped() turns the mapped form back into plain IPv4 text.
    EXPECT_EQ(IpAddress::parse("::ffff:127.0.0.1")->unmapped().text(), "127.0.0.1");
    EXPECT_TRUE(IpAddress::parse("::ffff:127.3.2.1")->isLoopback());
    EXPECT_TRUE(IpAddress::parse("::")->isUnspecified());
    EXPECT_FALSE(IpAddress::parse("::2")->isLoopback());
}

} // namespace
