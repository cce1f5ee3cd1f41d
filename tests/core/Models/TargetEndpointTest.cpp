/*
 * Checks the host and port of a forwarding target on the two ways in. The constructor trims and
 * validates, and reports the first problem as a typed error, while fromJson requires the right
 * JSON types but keeps the values as written. The remaining tests cover the error texts, equality
 * and the exact JSON form.
 */
#include "BrevantCore/Models/TargetEndpoint.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>

using BrevantCore::TargetEndpoint;
using Error = TargetEndpoint::ValidationError;

namespace {

// A row sets either expectedHost or expectedError; the test picks its branch by whether
// expectedHost holds a value, so a row with neither would dereference an empty optional.
struct ConstructionCase {
    const char* name;
    std::string host;
    std::int64_t port;
    std::optional<std::string> expectedHost; // nothing when an error is expected
    std::optional<Error> expectedError;
    friend std::ostream& operator<<(std::ostream& out, const ConstructionCase& row)
    {
        return out << row.name;
    }
};

class TargetEndpointConstruction : public testing::TestWithParam<ConstructionCase> {};

TEST_P(TargetEndpointConstruction, ValidatesHostAndPort)
{
    const auto& c = GetParam();
    if (c.expectedHost) {
        const TargetEndpoint endpoint(c.host, c.port);
        EXPECT_EQ(endpoint.host(), *c.expectedHost);
        EXPECT_EQ(endpoint.port(), c.port);
    } else {
        try {
            TargetEndpoint(c.host, c.port);
            // Reached only if the constructor accepted the input; FAIL then ends this test case.
            FAIL() << "expected " << c.expectedError->description();
        } catch (const Error& error) {
            EXPECT_EQ(error, *c.expectedError) << error.description();
        }
    }
}

// Trimming comes first, so a host of spaces is reported as empty; the Unicode row has an
// ideographic space in front and a no-break space behind. The host is judged before the port: ""
// with port 0 gives emptyHost, and "a,b" with port 0 gives invalidHost. Ports 1 and 65535 are the
// accepted ends. Brackets around an IPv6 address are removed, so host() returns "fd00::5" for
// "[fd00::5]".
INSTANTIATE_TEST_SUITE_P(
    Cases, TargetEndpointConstruction,
    testing::Values(ConstructionCase{"TrimsSpaceAndLineFeed", " 10.0.0.5\n", 3260, "10.0.0.5", {}},
                    ConstructionCase{"TrimsUnicodeSpace", "\xE3\x80\x80nas\xC2\xA0", 3260, "nas", {}},
                    ConstructionCase{"OnlySpacesIsEmpty", "   ", 3260, {}, Error::emptyHost()},
                    ConstructionCase{"EmptyHostBeatsBadPort", "", 0, {}, Error::emptyHost()},
                    ConstructionCase{"PortZero", "nas", 0, {}, Error::invalidPort(0)},
                    ConstructionCase{"PortAboveRange", "nas", 65536, {}, Error::invalidPort(65536)},
                    ConstructionCase{"NegativePort", "nas", -5, {}, Error::invalidPort(-5)},
                    ConstructionCase{"LowestPort", "nas", 1, "nas", {}},
                    ConstructionCase{"HighestPort", "nas", 65535, "nas", {}},
                    ConstructionCase{"DnsName", "iscsi-01.example.org", 3260, "iscsi-01.example.org", {}},
                    ConstructionCase{"IPv6Literal", "::1", 3260, "::1", {}},
                    ConstructionCase{"UnderscoreInName", "nas_1.home", 3260, "nas_1.home", {}},
                    ConstructionCase{"BracketedIPv6IsStoredBare", "[fd00::5]", 3260, "fd00::5", {}},
                    ConstructionCase{"CommaWouldAddSocatOption", "a,b", 3260, {}, Error::invalidHost("a,b")},
                    ConstructionCase{
                        "ExclamationWouldChainAddresses", "a!!b", 3260, {}, Error::invalidHost("a!!b")},
                    ConstructionCase{"InnerSpace", "a b", 3260, {}, Error::invalidHost("a b")},
                    ConstructionCase{"ColonsThatAreNoIPv6", "a:b:c", 3260, {}, Error::invalidHost("a:b:c")},
                    ConstructionCase{"LeadingHyphen", "-x", 3260, {}, Error::invalidHost("-x")},
                    ConstructionCase{"BadHostBeatsBadPort", "a,b", 0, {}, Error::invalidHost("a,b")}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(TargetEndpointError, DescriptionsNameTheCaseAndValues)
{
    EXPECT_EQ(Error::invalidPort(0).description(), "invalidPort(0)");
    EXPECT_EQ(Error::emptyHost().description(), "emptyHost");
    // The host is quoted in the text, and quotes inside it are escaped with a backslash.
    EXPECT_EQ(Error::invalidHost("a,\"b\"").description(), "invalidHost(\"a,\\\"b\\\"\")");
    EXPECT_EQ(Error::invalidPort(0).qualifiedDescription(),
              "BrevantCore.TargetEndpoint.ValidationError.invalidPort(0)");
    EXPECT_EQ(Error::emptyHost().qualifiedDescription(),
              "BrevantCore.TargetEndpoint.ValidationError.emptyHost");
    // Errors of one kind still differ when their values do.
    EXPECT_NE(Error::invalidPort(1), Error::invalidPort(2));
    EXPECT_NE(Error::invalidPort(0), Error::emptyHost());
}

// The constructor would trim this host and refuse port 0. Decoding keeps both, so a decoded
// endpoint may hold values that a constructed one cannot.
TEST(TargetEndpointJson, DecodesWithoutTrimmingOrValidating)
{
    const auto endpoint =
        TargetEndpoint::fromJson(nlohmann::json::parse(R"({"host":" nas ","port":0,"x":1})"));
    EXPECT_EQ(endpoint.host(), " nas ");
    EXPECT_EQ(endpoint.port(), 0);
}

TEST(TargetEndpointJson, RejectsMissingNullOrIllTypedMembers)
{
    // The port 9223372036854775808 is one more than the largest signed 64-bit integer, so it must
    // be refused and not wrap to a negative number. A fraction or a quoted number is not converted
    // either.
    for (const char* text : {R"({"host":"nas"})", R"({"host":"nas","port":3260.5})",
                             R"({"host":null,"port":1})", R"({"host":"nas","port":"3260"})",
                             R"({"host":"nas","port":9223372036854775808})", R"({"host":1,"port":3260})"}) {
        EXPECT_THROW(TargetEndpoint::fromJson(nlohmann::json::parse(text)), nlohmann::json::exception)
            << text;
    }
}

TEST(TargetEndpointJson, RoundTripsAndComparesByHostAndPort)
{
    const TargetEndpoint endpoint("nas", 3260);
    EXPECT_EQ(TargetEndpoint::fromJson(endpoint.toJson()), endpoint);
    // Compares the exact text, so renaming a member or adding one breaks this test.
    EXPECT_EQ(endpoint.toJson().dump(), R"({"host":"nas","port":3260})");
    EXPECT_NE(TargetEndpoint("nas", 3260), TargetEndpoint("nas", 3261));
    EXPECT_EQ(TargetEndpoint("nas", 3260), TargetEndpoint("nas", 3260));
}

} // namespace
