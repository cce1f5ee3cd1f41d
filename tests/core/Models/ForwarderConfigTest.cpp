/*
 * Checks the forwarder's settings from construction to JSON and back, with most weight on the
 * listen port and the list of recently used ports. The constructor and recordListenPorts raise an
 * error for a bad port, normalisation silently drops it, and decoding accepts it until validated()
 * is called. Most tests start from a copy of the defaults or from one valid JSON object and change
 * a single thing, so a failure points at that change.
 */
#include "BrevantCore/Models/ForwarderConfig.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace BrevantCore {

// Reaches the private normalisation so its rules can be checked one by one.
class ForwarderConfigTestAccess {
public:
    static std::vector<std::int64_t> normalize(const std::vector<std::int64_t>& ports, std::int64_t current)
    {
        // The limit of eight is passed here, so the expected lists in the table below depend on
        // this argument.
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

// Assigns the fields directly on a copy of the defaults, so neither validation nor normalisation
// runs. Tests rely on this to hold states the constructor would refuse or reorder, such as listen
// port 1000 or the list {18082, 20000}.
ForwarderConfig configWith(std::int64_t listenPort, Ports recent = {})
{
    auto config = ForwarderConfig::defaults();
    config.listenPort = listenPort;
    config.recentListenPorts = std::move(recent);
    return config;
}

// Runs the action and hands back the port carried by the validation error. If nothing is thrown,
// the test is marked as failed before 0 is returned, so a case that expects port 0 cannot pass by
// accident. Exceptions of another type are not caught here.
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

// Holds every required member and none of the optional ones. autoStart is true here while its
// default is false, which lets later tests tell a value read from the file from a default.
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
    // Equal addresses show that defaults() returns one shared object; code that wants to change it
    // must take a copy first, as configWith does.
    EXPECT_EQ(&ForwarderConfig::defaults(), &d);
}

TEST(ForwarderConfigListenPort, AcceptsOnlyUnprivilegedPorts)
{
    // Values just outside both ends of the range 1024 to 65535, plus zero and a negative one. The
    // error must carry the refused number unchanged.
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

// Bad ports go first, then earlier repeats, then the current port moves to the end, and only then
// is the list cut to the newest eight. In the long mixed case 65536 and 0 are dropped, and 2003,
// 2008 and 2009 keep their last places. That leaves ten ports, so 2001 and 2002 fall off the
// front. Cutting the raw list to eight first would leave only 2009, 2008, 2003 and 18082.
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
    // Both the listen port and the list are bad; getting 1000 back shows the listen port is
    // checked first.
    EXPECT_EQ(rejectedPort([&] { ForwarderConfig("h", 1000, url, 1, 1, false, 1, {}, {80}); }), 1000);
    // The constructor raises for a bad list entry, where normalisation alone would drop it.
    EXPECT_EQ(rejectedPort([&] { ForwarderConfig("h", 18082, url, 1, 1, false, 1, {}, {20000, 80}); }), 80);
    // Interval 0 and threshold -3 are stored as given, since construction checks ports only. The
    // list loses its first 20000 and ends with the current port.
    const ForwarderConfig config("h", 18082, url, 0, -3, false, 7, TargetEndpoint("nas", 1),
                                 {20000, 18082, 20000});
    EXPECT_EQ(config.recentListenPorts, (Ports{20000, 18082}));
    EXPECT_EQ(config.checkIntervalSeconds, 0);
    EXPECT_EQ(config.failureThreshold, -3);
}

TEST(ForwarderConfigRecordListenPorts, AddsPortsOrRaisesAndChangesNothing)
{
    auto config = configWith(18082, {20000, 18082});
    // A recorded port becomes the newest of the old ones but still goes before the current port,
    // which stays last.
    config.recordListenPorts({30000});
    EXPECT_EQ(config.recentListenPorts, (Ports{20000, 30000, 18082}));

    // 20000 is valid and comes before the bad port. Had it been applied before the error, the list
    // would read 30000, 20000, 18082, so the unchanged order proves that all ports are checked
    // before any is stored.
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
    // With both bad, the listen port is reported first, as in the constructor.
    EXPECT_EQ(rejectedPort([] { configWith(1000, {80}).validated(); }), 1000);
    // Neither zero nor a negative interval is an error here, and the returned configuration equals
    // the one checked.
    for (std::int64_t interval : {0, -3}) {
        auto config = configWith(18082, {18082});
        config.checkIntervalSeconds = interval;
        EXPECT_EQ(config.validated(), config);
    }
    // The current port stands first, which normalisation would change; validated() must leave the
    // order alone.
    auto unnormalized = configWith(18082, {18082, 20000});
    EXPECT_EQ(unnormalized.validated().recentListenPorts, (Ports{18082, 20000}));
}

TEST(ForwarderConfigJson, DecodesOptionalMembersAndNormalizesRecentPorts)
{
    auto object = validObject();
    auto config = ForwarderConfig::fromJson(object);
    // Without the member, the list is filled with the current port.
    EXPECT_EQ(config.recentListenPorts, Ports{18082});
    EXPECT_FALSE(config.target.has_value());
    EXPECT_EQ(config.discoveryURL.absoluteString(), "https://disc.example.net/p");

    // A null target counts as no target, the bad port 80 is dropped from the list without an
    // exception, and unknown keys do not fail the decode.
    object["target"] = nullptr;
    object["recentListenPorts"] = {80, 20000};
    object["unknownKey"] = "ignored";
    config = ForwarderConfig::fromJson(object);
    EXPECT_FALSE(config.target.has_value());
    EXPECT_EQ(config.recentListenPorts, (Ports{20000, 18082}));

    // Decoding does not check the range of the listen port. 80 is read as it stands and is merely
    // left out of the recent ports; the error comes when validated() is called.
    object["listenPort"] = 80;
    config = ForwarderConfig::fromJson(object);
    EXPECT_EQ(config.recentListenPorts, Ports{20000});
    EXPECT_EQ(rejectedPort([&] { config.validated(); }), 80);
}

// Where forwarding listens and asks must be right: a missing member, or an ill-typed listen
// address or discovery URL, fails the whole decode (the store then sets the file aside).
TEST(ForwarderConfigJson, FailsForMissingMembersAndAnIllTypedListenAddressOrURL)
{
    // A fraction such as 18082.5 fails the decode, while 18082.0 is accepted in the table of the
    // next test.
    const std::vector<std::pair<const char*, json>> broken = {
        {"listenPort", 18082.5}, {"listenPort", "18082"}, {"discoveryURL", "not a url"}, {"discoveryURL", 5},
        {"listenHost", nullptr}, {"listenPort", nullptr}, {"discoveryURL", nullptr},     {"listenHost", 7},
    };
    for (const auto& [key, value] : broken) {
        auto object = validObject();
        object[key] = value;
        EXPECT_THROW(ForwarderConfig::fromJson(object), nlohmann::json::exception)
            << key << "=" << value.dump();
    }
    // Absence is stricter than a wrong type: checkIntervalSeconds set to "30" falls back to its
    // default, but without the key the decode throws.
    for (const char* key : {"listenHost", "listenPort", "discoveryURL", "checkIntervalSeconds",
                            "failureThreshold", "autoStart", "logRetentionDays"}) {
        auto object = validObject();
        object.erase(key);
        EXPECT_THROW(ForwarderConfig::fromJson(object), nlohmann::json::exception) << key << " missing";
    }
}

// One slip in a setting that has a default costs that setting only: it takes the default and
// the decode says so in one line; the rest of the file stands. A whole number written with a
// zero fraction is that number.
TEST(ForwarderConfigJson, AnIllTypedSettingTakesItsDefaultWithAWarning)
{
    struct Row {
        const char* key;
        json value;
        // What the decoded configuration holds for the key, as JSON.
        json decoded;
        // True when exactly one warning is expected, false when there must be none.
        bool warned;
    };
    // 60.0 equals the default, so the row with 90.0 is the one that proves a zero fraction is read
    // from the file. 1e30 is whole but too large for a 64-bit integer, so it falls back to 60. In
    // the last row only the entry 1.5 is lost: 20000 stays, the current port is appended, and one
    // warning is given.
    const std::vector<Row> rows = {
        {"desktopNotifications", 0, true, true},
        {"desktopNotifications", 1, true, true},
        {"desktopNotifications", "false", true, true},
        {"desktopNotifications", json::array(), true, true},
        {"checkIntervalSeconds", 60.0, 60, false},
        {"checkIntervalSeconds", 90.0, 90, false},
        {"checkIntervalSeconds", 60.5, 60, true},
        {"checkIntervalSeconds", 1e30, 60, true},
        {"checkIntervalSeconds", "30", 60, true},
        {"failureThreshold", nullptr, 3, true},
        {"autoStart", "true", false, true},
        {"autoStart", nullptr, false, true},
        {"logRetentionDays", true, 1, true},
        {"listenPort", 18082.0, 18082, false},
        {"target", json::object(), nullptr, true},
        {"target", "192.0.2.10:3260", nullptr, true},
        {"recentListenPorts", "18082", json::array({18082}), true},
        {"recentListenPorts", json::array({1.5, 20000}), json::array({20000, 18082}), true},
    };
    for (const auto& row : rows) {
        auto object = validObject();
        object[row.key] = row.value;
        std::vector<std::string> warnings;
        const auto config = ForwarderConfig::fromJson(object, {}, &warnings);
        const auto encoded = config.toJson();
        // toJson leaves out an absent target, so a missing key is compared as null.
        EXPECT_EQ(encoded.contains(row.key) ? encoded[row.key] : json(nullptr), row.decoded)
            << row.key << "=" << row.value.dump();
        // Must be a fatal check, because warnings[0] is read below and would not exist in an empty
        // list.
        ASSERT_EQ(warnings.size(), row.warned ? 1u : 0u) << row.key << "=" << row.value.dump();
        if (row.warned) {
            // rfind with position 0 matches only at the start of the text, so this checks the
            // prefix and leaves the rest of the wording open.
            EXPECT_EQ(warnings[0].rfind(std::string("Configuration key \"") + row.key + "\" holds ", 0), 0u)
                << warnings[0];
        }
        // Everything else is as the file says.
        EXPECT_EQ(config.listenHost, "127.0.0.1");
        EXPECT_EQ(config.discoveryURL.absoluteString(), "https://disc.example.net/p");
        // The autoStart rows expect the default false; in the others the true from the file must
        // survive the slip in another key.
        if (std::string(row.key) != "autoStart") {
            EXPECT_TRUE(config.autoStart) << row.key;
        }
    }
    // One warning is compared in full: the key, the value found, the type wanted and the default
    // used.
    auto object = validObject();
    object["desktopNotifications"] = 0;
    std::vector<std::string> warnings;
    ForwarderConfig::fromJson(object, {}, &warnings);
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "Configuration key \"desktopNotifications\" holds 0, not true or false; using the "
                  "default true"}));
}

TEST(ForwarderConfigJson, EncodesTargetOnlyWhenPresentAndRecentPortsAlways)
{
    auto config = configWith(18082, {});
    auto object = config.toJson();
    EXPECT_FALSE(object.contains("target"));
    ASSERT_TRUE(object.contains("recentListenPorts"));
    // configWith skips normalisation, so the list really is empty here and must be written as an
    // empty array, not left out.
    EXPECT_TRUE(object["recentListenPorts"].empty());

    config.target = TargetEndpoint("nas", 3260);
    EXPECT_EQ(ForwarderConfig::fromJson(config.toJson()).target, config.target);
}

TEST(ForwarderConfigEquality, ComparesEveryFieldAndPortOrder)
{
    // The same ports in another order make a different configuration, because the order records
    // last use.
    EXPECT_NE(configWith(18082, {20000, 30000}), configWith(18082, {30000, 20000}));
    // A copy, so the shared defaults stay untouched for the comparison and for other tests.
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
    // Null gives the same result as an absent key: notifications stay on.
    object["desktopNotifications"] = nullptr;
    EXPECT_TRUE(ForwarderConfig::fromJson(object).desktopNotifications);

    auto config = ForwarderConfig::fromJson(validObject());
    // Off differs from the default, so a switch lost while encoding or decoding would show in the
    // round trip.
    config.desktopNotifications = false;
    EXPECT_EQ(config.toJson()["desktopNotifications"], false);
    EXPECT_EQ(ForwarderConfig::fromJson(config.toJson()), config);
    EXPECT_NE(config, ForwarderConfig::fromJson(validObject()));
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
    // An array is not unwrapped, even when its one element is a usable code.
    for (const json& odd : {json(nullptr), json(7), json(true), json::array({"en"})}) {
        object["language"] = odd;
        EXPECT_EQ(ForwarderConfig::fromJson(object).language, "") << odd.dump();
    }
}
