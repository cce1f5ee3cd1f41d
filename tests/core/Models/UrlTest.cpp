#include "BrevantCore/Models/Url.h"

#include <gtest/gtest.h>

using BrevantCore::Url;

TEST(Url, KeepsTextAndReadsParts)
{
    const auto url = Url::parse("https://user:pw@disc.example.net:8443/a?b#c");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(), "https://user:pw@disc.example.net:8443/a?b#c");
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->host(), "disc.example.net");
    EXPECT_EQ(url->port(), 8443);
    EXPECT_EQ(url->redactedString(), "https://***@disc.example.net:8443/a?b#c");
}

TEST(Url, RejectsTextsThatAreNoAbsoluteUrl)
{
    for (const char* text : {"not a url", "", "/relative/path", "http://exa mple.com/"}) {
        EXPECT_FALSE(Url::parse(text).has_value()) << text;
    }
}

TEST(Url, RedactsNothingWithoutUserInfo)
{
    const auto url = Url::parse("http://disc.example.net/p@q");
    ASSERT_TRUE(url);
    EXPECT_FALSE(url->hasUserInfo());
    EXPECT_EQ(url->redactedString(), "http://disc.example.net/p@q");
    EXPECT_FALSE(url->port().has_value());
}

// One function removes credentials from every text that may quote the discovery URL: exactly
// the user information, whatever spelling of the URL libcurl accepted, and nothing else.
TEST(Url, WithoutCredentialsRemovesExactlyTheUserInformation)
{
    struct Row {
        const char* name;
        std::string url;
        std::string redacted;
        std::string message;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"ShortUserKeepsTheWords", "http://o@127.0.0.1:1/x", "http://***@127.0.0.1:1/x",
         "Failed to connect to 127.0.0.1 port 1 after 0 ms: Could not connect to server",
         "Failed to connect to 127.0.0.1 port 1 after 0 ms: Could not connect to server"},
        {"OneLetterUserInAName", "http://e@nonexistent.invalid/x", "http://***@nonexistent.invalid/x",
         "Could not resolve host: nonexistent.invalid", "Could not resolve host: nonexistent.invalid"},
        {"WholeUrlAndAuthority", "http://alice:s3cret@discovery.test/target",
         "http://***@discovery.test/target",
         "Failed to connect to http://alice:s3cret@discovery.test/target (alice:s3cret@discovery.test)",
         "Failed to connect to http://***@discovery.test/target (***@discovery.test)"},
        {"SingleSlashSpelling", "http:/u:s3cret@127.0.0.1:1/x", "http://***@127.0.0.1:1/x",
         "Failed for http:/u:s3cret@127.0.0.1:1/x", "Failed for http://***@127.0.0.1:1/x"},
        {"TripleSlashSpelling", "http:///u:s3cret@127.0.0.1:1/x", "http://***@127.0.0.1:1/x",
         "Failed for http:///u:s3cret@127.0.0.1:1/x at u:s3cret@127.0.0.1",
         "Failed for http://***@127.0.0.1:1/x at ***@127.0.0.1"},
        {"NormalisedFormInTheMessage", "HTTP://u:s3cret@Example.COM:80/x", "http://***@Example.COM:80/x",
         "Failed for http://u:s3cret@Example.COM:80/x", "Failed for http://***@Example.COM:80/x"},
        {"PasswordWithoutUser", "http://:pw0rd@host.test/", "http://***@host.test/", "at :pw0rd@host.test",
         "at ***@host.test"},
        {"EncodedCharacters", "http://a%40b:p%3Aw@host.test/", "http://***@host.test/",
         "login a%40b:p%3Aw@host.test refused", "login ***@host.test refused"},
        {"NoUserInformation", "http://disc.example.net/p@q", "http://disc.example.net/p@q", "p@q and o@x",
         "p@q and o@x"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto url = Url::parse(row.url);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->redactedString(), row.redacted);
        EXPECT_EQ(url->withoutCredentials(row.message), row.expected);
        EXPECT_EQ(url->withoutCredentials(row.url), row.redacted);
    }
}
