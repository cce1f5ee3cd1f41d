#include "BrevantCore/Networking/TargetResolver.h"
#include "BrevantCore/Networking/TargetResolverError.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace BrevantCore;
using namespace std::chrono_literals;

namespace {

// Answers every request with whatever `answer` does, and keeps the requests it was given.
class FakeHttpClient final : public HttpClient {
public:
    HttpResponse get(const HttpRequest& request) override
    {
        requests.push_back(request);
        return answer();
    }
    void cancelInFlight() override { ++cancellations; }

    std::function<HttpResponse()> answer = [] { return HttpResponse::http(302, {}); };
    std::vector<HttpRequest> requests;
    int cancellations = 0;
};

// The description of what the action raised, as the service log would show it.
std::string failureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const TargetResolverError& error) {
        return error.description();
    } catch (const std::exception& error) {
        return std::string("other error: ") + error.what();
    }
    return "no failure";
}

class TargetResolverWithFakeClient : public testing::Test {
protected:
    std::shared_ptr<FakeHttpClient> client = std::make_shared<FakeHttpClient>();
    TargetResolver resolver{client, 1234ms};
    const Url discoveryURL = *Url::parse("http://discovery.example:8080/target?x=1");
    const TargetEndpoint fallback{"198.51.100.7", 3260};

    void answerWith(long status, HttpResponse::Headers headers)
    {
        client->answer = [=] { return HttpResponse::http(status, headers); };
    }
    void failWith(const std::string& message)
    {
        client->answer = [=]() -> HttpResponse { throw std::runtime_error(message); };
    }
};

TEST_F(TargetResolverWithFakeClient, SendsOneUncachedRequestAndReadsLocationWhateverTheStatus)
{
    for (long status : {302L, 200L, 404L}) {
        answerWith(status, {{"Server", "x"}, {"lOcAtIoN", "http://192.0.2.10:3260/"}});
        EXPECT_EQ(resolver.resolve(discoveryURL), TargetEndpoint("192.0.2.10", 3260)) << status;
    }
    ASSERT_EQ(client->requests.size(), 3u);
    const auto& request = client->requests.front();
    EXPECT_EQ(request.url, discoveryURL);
    EXPECT_EQ(request.timeout, 1234ms);
    const decltype(request.headers) expectedHeaders{{"Cache-Control", "no-cache"}};
    EXPECT_EQ(request.headers, expectedHeaders);
}

TEST_F(TargetResolverWithFakeClient, AnswersWithoutUsableLocationFail)
{
    const struct {
        HttpResponse response;
        const char* error;
    } rows[] = {
        {HttpResponse::notHttp(), "invalidHTTPResponse"},
        {HttpResponse::http(302, {{"Content-Type", "text/html"}}), "missingLocation"},
        {HttpResponse::http(302, {{"Location", "ftp://192.0.2.10:21/"}}),
         R"(unsupportedLocationScheme(Optional("ftp")))"},
        {HttpResponse::http(301, {{"Location", "/elsewhere"}}), "unsupportedLocationScheme(nil)"},
    };
    for (const auto& row : rows) {
        client->answer = [&] { return row.response; };
        EXPECT_EQ(failureOf([&] { resolver.resolve(discoveryURL); }), row.error);
    }
}

TEST_F(TargetResolverWithFakeClient, ClientErrorsPassUnchanged)
{
    failWith("Could not resolve host: discovery.example");
    try {
        resolver.resolve(discoveryURL);
        FAIL() << "expected the client's error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(dynamic_cast<const BrevantError*>(&error), nullptr);
        EXPECT_STREQ(error.what(), "Could not resolve host: discovery.example");
    }
}

TEST_F(TargetResolverWithFakeClient, FallbackReplacesAnyFailureButNeverASuccess)
{
    answerWith(302, {{"Location", "http://192.0.2.10:3260/"}});
    EXPECT_EQ(resolver.resolve(discoveryURL, fallback), TargetEndpoint("192.0.2.10", 3260));

    answerWith(302, {});
    EXPECT_EQ(resolver.resolve(discoveryURL, fallback), fallback);
    EXPECT_THROW(resolver.resolve(discoveryURL, std::nullopt), TargetResolverError);

    failWith("Operation timed out");
    EXPECT_EQ(resolver.resolve(discoveryURL, fallback), fallback);
    EXPECT_THROW(resolver.resolve(discoveryURL, std::nullopt), std::runtime_error);
}

TEST_F(TargetResolverWithFakeClient, CancellingReachesTheClient)
{
    resolver.cancelCurrentLookup();
    EXPECT_EQ(client->cancellations, 1);
}

} // namespace
