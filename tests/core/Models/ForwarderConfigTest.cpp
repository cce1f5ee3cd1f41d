#include "BrevantCore/Models/ForwarderConfig.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace BrevantCore {

// Reaches the private normalisation so its rules can be checked one by one.
class ForwarderConfigTestAccess {
public:
    static std::vector<std::int64_t> normalize(const std::vector<std::int64_t>& ports, std::int64_t current)
    {
        return ForwarderConfig::normalizedRecentListenPorts(ports, current, 8);
    }
};

} // namespace BrevantCore

namespace {

using BrevantCore::ForwarderConfig;
using BrevantCore::ForwarderConfigTestAccess;
using BrevantCore::TargetEndpoint;
using BrevantCore::Url;
using Ports = std::vector<std::int64_t>;
using nlohmann::json;

ForwarderConfig configWith(std::int64_t listenPort, Ports recent = {})
{
    auto config = ForwarderConfig::defaults();
    config.listenPort = listenPort;
    config.recentListenPorts = std::move(recent);
    return config;
}

std::int64_t rejectedPort(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ForwarderConfig::ValidationError& error) {
        return error.port();
    }
    ADD_FAILURE() << "no invalidListenPort raised";
    return 0;
}

json validObject()
{
    return json::parse(R"({"listenHost":"127.0.0.1","listenPort":18082,
        "discoveryURL":"https://disc.example.net/p","checkIntervalSeconds":60,"failureThreshold":3,
        "autoStart":true,"logRetentionDays":1})");
}

TEST(ForwarderConfigDefaults, AreTheDocumentedValues)
{
    const auto& d = ForwarderConfig::defaults();
    EXPECT_EQ(d.listenHost, "127.0.0.1");
    EXPECT_EQ(d.listenPort, 18082);
    EXPECT_EQ(d.discoveryURL.scheme(), "http");
    EXPECT_NE(d.discoveryURL.absoluteString().find("example"), std::string::npos);
    EXPECT_EQ(d.checkIntervalSeconds, 60);
    EXPECT_EQ(d.failureThreshold, 3);
    EXPECT_FALSE(d.autoStart);
    EXPECT_EQ(d.logRetentionDays, 1);
    EXPECT_FALSE(d.target.has_value());
    EXPECT_EQ(d.recentListenPorts, Ports{18082});
    EXPECT_EQ(&ForwarderConfig::defaults(), &d);
}

TEST(ForwarderConfigListenPort, AcceptsOnlyUnprivilegedPorts)
{
    for (std::int64_t port : {0, 80, 1023, 65536, -1}) {
        EXPECT_FALSE(ForwarderConfig::isValidListenPort(port)) << port;
        EXPECT_EQ(rejectedPort([&] { ForwarderConfig::validateListenPort(port); }), port);
    }
    for (std::int64_t port : {1024, 18082, 65535}) {
        EXPECT_TRUE(ForwarderConfig::isValidListenPort(port)) << port;
    }
    EXPECT_EQ(ForwarderConfig::ValidationError::invalidListenPort(80).description(), "invalidListenPort(80)");
}

struct NormalizeCase {
    const char* name;
    Ports ports;
    std::int64_t current;
    Ports expected;
    friend std::ostream& operator<<(std::ostream& out, const NormalizeCase& row) { return out << row.name; }
};

class RecentPortsNormalization : public testing::TestWithParam<NormalizeCase> {};

TEST_P(RecentPortsNormalization, KeepsLastUseOrderWithCurrentPortLast)
{
    const auto& c = GetParam();
    EXPECT_EQ(ForwarderConfigTestAccess::normalize(c.ports, c.current), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecentPortsNormalization,
    testing::Values(
        NormalizeCase{"DuplicatesKeepLastPosition", {20000, 30000, 20000}, 18082, {30000, 20000, 18082}},
        NormalizeCase{"InvalidEntriesDropped", {80, 20000}, 18082, {20000, 18082}},
        NormalizeCase{"CurrentPortMovesToEnd", {18082, 20000}, 18082, {20000, 18082}},
        NormalizeCase{"InvalidCurrentPortNotAppended", {20000}, 80, {20000}},
        NormalizeCase{"OldestFallOffTheFront",
                      {2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008, 2009, 2010},
                      18082,
                      {2004, 2005, 2006, 2007, 2008, 2009, 2010, 18082}},
        NormalizeCase{"EmptyGivesCurrent", {}, 18082, {18082}},
        // Repeats and bad entries among the newest do not take a place of the eight.
        NormalizeCase{
            "RepeatsAmongTheNewestCountOnce",
            {2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008, 2009, 2009, 18082, 65536, 2008, 0, 2003},
            18082,
            {2004, 2005, 2006, 2007, 2009, 2008, 2003, 18082}},
        NormalizeCase{"ExtremesOfTheRange", {1023, 1024, 65535, 65536, -1024}, 18082, {1024, 65535, 18082}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ForwarderConfigConstruction, ValidatesListenPortBeforeTheListAndNormalizes)
{
    const auto url = ForwarderConfig::defaultDiscoveryURL();
    EXPECT_EQ(rejectedPort([&] { ForwarderConfig("h", 1000, url, 1, 1, false, 1, {}, {80}); }), 1000);
    EXPECT_EQ(rejectedPort([&] { ForwarderConfig("h", 18082, url, 1, 1, false, 1, {}, {20000, 80}); }), 80);
    const ForwarderConfig config("h", 18082, url, 0, -3, false, 7, TargetEndpoint("nas", 1),
                                 {20000, 18082, 20000});
    EXPECT_EQ(config.recentListenPorts, (Ports{20000, 18082}));
    EXPECT_EQ(config.checkIntervalSeconds, 0);
    EXPECT_EQ(config.failureThreshold, -3);
}

TEST(ForwarderConfigRecordListenPorts, AddsPortsOrRaisesAndChangesNothing)
{
    auto config = configWith(18082, {20000, 18082});
    config.recordListenPorts({30000});
    EXPECT_EQ(config.recentListenPorts, (Ports{20000, 30000, 18082}));

    EXPECT_EQ(rejectedPort([&] { config.recordListenPorts({20000, 70000}); }), 70000);
    EXPECT_EQ(config.recentListenPorts, (Ports{20000, 30000, 18082}));
}

TEST(ForwarderConfigHistoricalPorts, ExcludeTheCurrentPort)
{
    EXPECT_EQ(configWith(18082, {20000, 30000, 18082}).historicalListenPorts(), (Ports{20000, 30000}));
}

TEST(ForwarderConfigValidated, ChecksPortsButChangesNothing)
{
    EXPECT_EQ(rejectedPort([] { configWith(18082, {80}).validated(); }), 80);
    EXPECT_EQ(rejectedPort([] { configWith(1000, {80}).validated(); }), 1000);
    for (std::int64_t interval : {0, -3}) {
        auto config = configWith(18082, {18082});
        config.checkIntervalSeconds = interval;
        EXPECT_EQ(config.validated(), config);
    }
    auto unnormalized = configWith(18082, {18082, 20000});
    EXPECT_EQ(unnormalized.validated().recentListenPorts, (Ports{18082, 20000}));
}

TEST(ForwarderConfigJson, DecodesOptionalMembersAndNormalizesRecentPorts)
{
    auto object = validObject();
    auto config = ForwarderConfig::fromJson(object);
    EXPECT_EQ(config.recentListenPorts, Ports{18082});
    EXPECT_FALSE(config.target.has_value());
    EXPECT_EQ(config.discoveryURL.absoluteString(), "https://disc.example.net/p");

    object["target"] = nullptr;
    object["recentListenPorts"] = {80, 20000};
    object["unknownKey"] = "ignored";
    config = ForwarderConfig::fromJson(object);
    EXPECT_FALSE(config.target.has_value());
    EXPECT_EQ(config.recentListenPorts, (Ports{20000, 18082}));

    object["listenPort"] = 80;
    config = ForwarderConfig::fromJson(object);
    EXPECT_EQ(config.recentListenPorts, Ports{20000});
    EXPECT_EQ(rejectedPort([&] { config.validated(); }), 80);
}

TEST(ForwarderConfigJson, FailsForMissingNullOrIllTypedRequiredMembers)
{
    const std::vector<std::pair<const char*, json>> broken = {
        {"autoStart", json()},          {"listenPort", 18082.5},       {"listenPort", "18082"},
        {"checkIntervalSeconds", 1e30}, {"discoveryURL", "not a url"}, {"discoveryURL", 5},
        {"listenHost", nullptr},        {"autoStart", "true"},         {"logRetentionDays", true},
        {"recentListenPorts", "18082"}, {"target", json::object()},    {"recentListenPorts", {1.5}},
    };
    for (const auto& [key, value] : broken) {
        auto object = validObject();
        if (value.is_null() && std::string(key) == "autoStart") {
            object.erase(key);
        } else {
            object[key] = value;
        }
        EXPECT_THROW(ForwarderConfig::fromJson(object), nlohmann::json::exception)
            << key << "=" << value.dump();
    }
    for (const char* key : {"listenHost", "listenPort", "discoveryURL", "checkIntervalSeconds",
                            "failureThreshold", "autoStart", "logRetentionDays"}) {
        auto object = validObject();
        object[key] = nullptr;
        EXPECT_THROW(ForwarderConfig::fromJson(object), nlohmann::json::exception) << key << " null";
        object.erase(key);
        EXPECT_THROW(ForwarderConfig::fromJson(object), nlohmann::json::exception) << key << " missing";
    }
}

TEST(ForwarderConfigJson, EncodesTargetOnlyWhenPresentAndRecentPortsAlways)
{
    auto config = configWith(18082, {});
    auto object = config.toJson();
    EXPECT_FALSE(object.contains("target"));
    ASSERT_TRUE(object.contains("recentListenPorts"));
    EXPECT_TRUE(object["recentListenPorts"].empty());

    config.target = TargetEndpoint("nas", 3260);
    EXPECT_EQ(ForwarderConfig::fromJson(config.toJson()).target, config.target);
}

TEST(ForwarderConfigEquality, ComparesEveryFieldAndPortOrder)
{
    EXPECT_NE(configWith(18082, {20000, 30000}), configWith(18082, {30000, 20000}));
    auto other = ForwarderConfig::defaults();
    other.discoveryURL = *Url::parse("http://other.example.com/x");
    EXPECT_NE(other, ForwarderConfig::defaults());
    EXPECT_EQ(ForwarderConfig::defaults(), ForwarderConfig::defaults());
}

} // namespace

// The notification switch came after the first release: files without it mean on, and a
// present key is as strict as every other member.
TEST(ForwarderConfigJson, DesktopNotificationsDefaultsOnAndRoundTrips)
{
    auto object = validObject();
    ASSERT_FALSE(object.contains("desktopNotifications"));
    EXPECT_TRUE(ForwarderConfig::fromJson(object).desktopNotifications);
    object["desktopNotifications"] = nullptr;
    EXPECT_TRUE(ForwarderConfig::fromJson(object).desktopNotifications);

    auto config = ForwarderConfig::fromJson(validObject());
    config.desktopNotifications = false;
    EXPECT_EQ(config.toJson()["desktopNotifications"], false);
    EXPECT_EQ(ForwarderConfig::fromJson(config.toJson()), config);
    EXPECT_NE(config, ForwarderConfig::fromJson(validObject()));

    for (const json& bad : {json("false"), json(0), json::array()}) {
        object["desktopNotifications"] = bad;
        EXPECT_THROW(ForwarderConfig::fromJson(object), nlohmann::json::exception) << bad.dump();
    }
}

// The language choice is optional: absent means the desktop's and is not written back, a
// chosen or unknown code survives a round trip, and a value of the wrong type follows the
// desktop instead of costing the user the whole file.
TEST(ForwarderConfigJson, LanguageIsOptionalAndKeptAsWritten)
{
    auto object = validObject();
    ASSERT_FALSE(object.contains("language"));
    EXPECT_EQ(ForwarderConfig::fromJson(object).language, "");
    EXPECT_FALSE(ForwarderConfig::fromJson(object).toJson().contains("language"));

    for (const std::string code : {"zh_CN", "en", "pt_BR"}) {
        object["language"] = code;
        const auto config = ForwarderConfig::fromJson(object);
        EXPECT_EQ(config.language, code);
        EXPECT_EQ(config.toJson()["language"], code);
        EXPECT_EQ(ForwarderConfig::fromJson(config.toJson()), config);
    }
    for (const json& odd : {json(nullptr), json(7), json(true), json::array({"en"})}) {
        object["language"] = odd;
        EXPECT_EQ(ForwarderConfig::fromJson(object).language, "") << odd.dump();
    }
}
