#include "BrevantCore/Networking/TargetResolver.h"
#include "BrevantCore/Networking/TargetResolverError.h"

#include <gtest/gtest.h>
#include <optional>

using BrevantCore::TargetEndpoint;
using BrevantCore::TargetResolver;
using BrevantCore::TargetResolverError;

namespace {

const std::string kInvalidTarget = "invalidTarget(BrevantCore.TargetEndpoint.ValidationError.";

struct LocationCase {
    const char* name;
    std::string location;
    // Either the endpoint it names or the exact description of the error.
    std::optional<TargetEndpoint> endpoint;
    std::string error;
    friend std::ostream& operator<<(std::ostream& out, const LocationCase& row) { return out << row.name; }
};

LocationCase names(const char* name, std::string location, const std::string& host, std::int64_t port)
{
    return {name, std::move(location), TargetEndpoint(host, port), {}};
}

LocationCase fails(const char* name, std::string location, std::string error)
{
    return {name, std::move(location), std::nullopt, std::move(error)};
}

LocationCase hostileHost(const char* name, std::string host, const std::string& decoded)
{
    return fails(name, "http://" + host + ":3260/", kInvalidTarget + "invalidHost(" + decoded + "))");
}

class ParseLocation : public testing::TestWithParam<LocationCase> {};

TEST_P(ParseLocation, NamesTheTargetOrTellsWhyNot)
{
    const auto& row = GetParam();
    try {
        const auto endpoint = TargetResolver::parseLocation(row.location);
        ASSERT_TRUE(row.endpoint) << "expected " << row.error << ", got " << endpoint.host() << ":"
                                  << endpoint.port();
        EXPECT_EQ(endpoint, *row.endpoint) << endpoint.host() << ":" << endpoint.port();
    } catch (const TargetResolverError& error) {
        EXPECT_FALSE(row.endpoint) << "unexpected " << error.description();
        EXPECT_EQ(error.description(), row.error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseLocation,
    testing::Values(
        names("Http", "http://192.0.2.10:3260/", "192.0.2.10", 3260),
        names("HttpsDnsNameWithoutPath", "https://iscsi-01.example.org:3261", "iscsi-01.example.org", 3261),
        fails("NoPort", "https://192.0.2.10/", R"(malformedLocation("https://192.0.2.10/"))"),
        fails("EmptyPort", "http://192.0.2.10:/", R"(malformedLocation("http://192.0.2.10:/"))"),
        fails("CapitalScheme", "HTTP://192.0.2.10:3260/", R"(unsupportedLocationScheme(Optional("HTTP")))"),
        fails("Ftp", "ftp://192.0.2.10:21/", R"(unsupportedLocationScheme(Optional("ftp")))"),
        fails("FtpWithoutPort", "ftp://192.0.2.10/", R"(unsupportedLocationScheme(Optional("ftp")))"),
        fails("RelativePath", "/target", "unsupportedLocationScheme(nil)"),
        fails("NetworkPathReference", "//192.0.2.10:3260/", "unsupportedLocationScheme(nil)"),
        fails("Empty", "", "unsupportedLocationScheme(nil)"),
        fails("PortZero", "http://192.0.2.10:0/", kInvalidTarget + "invalidPort(0))"),
        fails("PortAboveRange", "http://192.0.2.10:65536/", kInvalidTarget + "invalidPort(65536))"),
        fails("PortBeyondInt64", "http://192.0.2.10:99999999999999999999/",
              R"(malformedLocation("http://192.0.2.10:99999999999999999999/"))"),
        fails("PortWithLetter", "http://192.0.2.10:32a0/", R"(malformedLocation("http://192.0.2.10:32a0/"))"),
        names("PortWithLeadingZero", "http://192.0.2.10:03260/", "192.0.2.10", 3260),
        names("PathQueryFragmentIgnored", "http://192.0.2.10:3260/a/b?c=d#e", "192.0.2.10", 3260),
        names("UserInfoIgnored", "http://user:secret@192.0.2.10:3260/", "192.0.2.10", 3260),
        names("SurroundingSpaceTrimmed", "  http://192.0.2.10:3260/ \r\n", "192.0.2.10", 3260),
        names("UnicodeSpaceTrimmed", "\xC2\xA0http://nas:3260/\xE3\x80\x80", "nas", 3260),
        fails("FailureKeepsUntrimmedText", "  https://192.0.2.10/\n",
              R"(malformedLocation("  https://192.0.2.10/\n"))"),
        names("IPv6ComesOutBare", "http://[::1]:3260/", "::1", 3260),
        names("IPv6WithoutPath", "https://[fd00::5]:3260", "fd00::5", 3260),
        fails("IPv6WithoutPort", "http://[::1]/", R"(malformedLocation("http://[::1]/"))"),
        fails("UnclosedIPv6", "http://[::1:3260/", R"(malformedLocation("http://[::1:3260/"))"),
        fails("IPv6ZoneIsNoTarget", "http://[fe80::1%25eth0]:3260/",
              kInvalidTarget + R"(invalidHost("[fe80::1%eth0]")))"),
        fails("EmptyHost", "http://:3260/", kInvalidTarget + "emptyHost)"),
        fails("EncodedSpaceHost", "http://%20:3260/", kInvalidTarget + "emptyHost)"),
        fails("NoAuthority", "http:192.0.2.10:3260", R"(malformedLocation("http:192.0.2.10:3260"))"),
        fails("InnerSpace", "http://192.0.2.10:3260/a b",
              R"(malformedLocation("http://192.0.2.10:3260/a b"))"),
        fails("BadScheme", "1http://nas:3260/", R"(malformedLocation("1http://nas:3260/"))"),
        names("EncodedLettersDecoded", "http://ex%61mple.org:3260/", "example.org", 3260),
        fails("BrokenEscape", "http://a%2:3260/", R"(malformedLocation("http://a%2:3260/"))"),
        fails("NonHexEscape", "http://a%zz:3260/", R"(malformedLocation("http://a%zz:3260/"))"),
        // Hosts that would change the forwarder's command line never come out.
        hostileHost("Comma", "a,b", R"("a,b")"), hostileHost("Exclamation", "a!!b", R"("a!!b")"),
        hostileHost("Parentheses", "a(b)", "\"a(b)\""), hostileHost("Apostrophe", "a'b", R"("a'b")"),
        hostileHost("Semicolon", "a;b", R"("a;b")"), hostileHost("Equals", "a=b", R"("a=b")"),
        hostileHost("Dollar", "a$b", R"("a$b")"), hostileHost("LeadingHyphen", "-x", R"("-x")"),
        hostileHost("EncodedComma", "a%2Cb", R"("a,b")"), hostileHost("EncodedColon", "a%3Ab", R"("a:b")"),
        hostileHost("EncodedExclamation", "a%21%21b", R"("a!!b")"),
        hostileHost("EncodedParenthesis", "a%28b", R"("a(b")"),
        hostileHost("EncodedBrace", "a%7Bb%7D", R"("a{b}")"),
        hostileHost("EncodedBrackets", "a%5Bb%5D", R"("a[b]")"),
        hostileHost("EncodedQuote", "a%22b", R"("a\"b")"),
        hostileHost("EncodedApostrophe", "a%27b", R"("a'b")"),
        hostileHost("EncodedBackslash", "a%5Cb", R"("a\\b")"),
        hostileHost("EncodedSpace", "a%20b", R"("a b")"), hostileHost("EncodedNul", "a%00b", R"("a\0b")"),
        hostileHost("EncodedLineFeed", "a%0Ab", R"("a\nb")"),
        // A byte that is no UTF-8 is shown escaped: the log line stays valid UTF-8.
        hostileHost("EncodedInvalidUtf8", "%ff", R"("\x{FF}")"),
        hostileHost("EncodedTruncatedUtf8", "a%E4%B8", R"("a\x{E4}\x{B8}")"),
        // Common on home networks; socat and name look-up accept it.
        names("UnderscoreInName", "http://nas_1:3260/", "nas_1", 3260),
        fails("Colon", "http://a:b:3260/", R"(malformedLocation("http://a:b:3260/"))"),
        fails("Brackets", "http://a[b]:3260/", R"(malformedLocation("http://a[b]:3260/"))"),
        fails("Braces", "http://a{b}:3260/", R"(malformedLocation("http://a{b}:3260/"))"),
        fails("Quote", "http://a\"b:3260/", R"(malformedLocation("http://a\"b:3260/"))"),
        fails("Backslash", "http://a\\b:3260/", R"(malformedLocation("http://a\\b:3260/"))"),
        fails("Space", "http://a b:3260/", R"(malformedLocation("http://a b:3260/"))")),
    [](const auto& row) { return std::string(row.param.name); });

TEST(TargetResolverError, DescriptionsAndEquality)
{
    using Validation = TargetEndpoint::ValidationError;
    EXPECT_EQ(TargetResolverError::missingLocation().description(), "missingLocation");
    EXPECT_EQ(TargetResolverError::invalidHTTPResponse().description(), "invalidHTTPResponse");
    EXPECT_EQ(TargetResolverError::invalidTarget(Validation::emptyHost()).description(),
              "invalidTarget(BrevantCore.TargetEndpoint.ValidationError.emptyHost)");
    EXPECT_EQ(TargetResolverError::malformedLocation("a\"b\\").description(),
              R"(malformedLocation("a\"b\\"))");

    EXPECT_EQ(TargetResolverError::unsupportedLocationScheme(std::nullopt),
              TargetResolverError::unsupportedLocationScheme(std::nullopt));
    EXPECT_NE(TargetResolverError::unsupportedLocationScheme("ftp"),
              TargetResolverError::unsupportedLocationScheme(std::nullopt));
    EXPECT_EQ(TargetResolverError::invalidTarget(Validation::invalidPort(0)),
              TargetResolverError::invalidTarget(Validation::invalidPort(0)));
    EXPECT_NE(TargetResolverError::invalidTarget(Validation::invalidPort(0)),
              TargetResolverError::invalidTarget(Validation::invalidPort(1)));
    EXPECT_NE(TargetResolverError::malformedLocation("a"), TargetResolverError::malformedLocation("b"));
    EXPECT_NE(TargetResolverError::missingLocation(), TargetResolverError::invalidHTTPResponse());
}

} // namespace
