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
